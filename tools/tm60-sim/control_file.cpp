/*
 * Watches one file by its stat data and, when that differs from the last look, reads the whole
 * text and hands it to ParseFaults.
 */
#include "tools/tm60-sim/control_file.h"

#include <cstdio>

bool ControlFile::Changed() {
    if (path_.empty())
        return false;
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0)
        return false;
    // The inode also reveals a file replaced by another of equal size and time.
    const bool same = st.st_mtim.tv_sec == stamp_.tv_sec && st.st_mtim.tv_nsec == stamp_.tv_nsec &&
                      st.st_size == size_ && st.st_ino == inode_;
    // Stored before the text is read, so a file that does not parse is reported once, not at each
    // poll.
    stamp_ = st.st_mtim;
    size_ = st.st_size;
    inode_ = st.st_ino;
    return !same;
}

std::optional<Faults> ControlFile::Poll(bool verbose) {
    if (!Changed())
        return std::nullopt;
    std::FILE* f = std::fopen(path_.c_str(), "r");
    if (!f)
        return std::nullopt;
    std::string text;
    char buf[256];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    std::fclose(f);
    std::string error;
    Faults faults;
    if (!ParseFaults(text, faults, error)) {
        std::fprintf(stderr, "tm60-sim: control file ignored: %s\n", error.c_str());
        return std::nullopt;
    }
    if (verbose)
        std::fprintf(stderr, "tm60-sim: faults now \"%s\"\n", text.c_str());
    return faults;
}
