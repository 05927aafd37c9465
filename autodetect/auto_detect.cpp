#include "auto_detect.h"
