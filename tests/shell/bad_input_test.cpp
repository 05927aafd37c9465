// Every text field that a set button encodes, and the station address, through the
// window: bad text gives "输入值无效!" and no frame; values at the edges of each
// encoding give exactly their frame or the message.
#include "tests/support/window_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

enum class Field {
    // Goes into the first byte of the frame: the number is rounded and its low byte is kept. 255.5
    // rounds half to even to 256, which leaves 00, and 2147483647 leaves FF.
    Slaveaddr,
    // Sent as the low 16 bits of a 32-bit number, so 2147483647 becomes FF FF and -2147483648
    // becomes 00 00.
    fhGPRSaddr,
    // 300 is sent as 01 2C, but -1 as 00 FF and not as FF FF.
    Update_speed,
    // Sent as a signed 16-bit number of hundredths, so 1.5 becomes 150, or 00 96. With models 3
    // and 4 the unit is a tenth and the register differs: -12.8 becomes -128, or FF 80.
    just1,
    just2,
    // A whole signed 16-bit number: 3950 is sent as 0F 6E, while 32768 is refused.
    Array_type_CH1,
    Array_type_CH2
};

// The names go into test names and failure messages, so they have to differ from each other. The
// "?" is reached only by a value outside the enum.
const char* FieldName(Field f) {
    switch (f) {
    case Field::Slaveaddr:
        return "Slaveaddr";
    case Field::fhGPRSaddr:
        return "fhGPRSaddr";
    case Field::Update_speed:
        return "Update_speed";
    case Field::just1:
        return "just1";
    case Field::just2:
        return "just2";
    case Field::Array_type_CH1:
        return "Array_type_CH1";
    case Field::Array_type_CH2:
        return "Array_type_CH2";
    }
    return "?";
}

struct InputRow {
    Field field;
    std::string text;
    // The command the click sends, without its CRC; empty when the input is refused.
    std::string frame;
    // Index to select in MODEL_X before the click; -1 leaves the model as it is after loading.
    int model = -1;
    // Second half of the test's name, so letters and digits, and unique within one field of a
    // suite.
    std::string label;
};

// GoogleTest finds this overload through the row's type and uses it in failure messages. The cut
// at 20 bytes keeps the row of 500 digits readable.
void PrintTo(const InputRow& r, std::ostream* os) {
    *os << FieldName(r.field) << " \"" << r.text.substr(0, 20) << "\"";
}

// A click that sends exactly `frame` (a command text without CRC), or, for an empty
// frame, is refused with "输入值无效!" and sends nothing.
class ClickFixture : public WindowFixture {
protected:
    // Both records are emptied first, so earlier clicks and the opening of the port do not count.
    // A failing ASSERT here leaves this helper only, and the calling test goes on.
    void ClickAndExpect(QPushButton* button, const std::string& frame) {
        messages.clear();
        lib.written.clear();
        button->click();
        if (frame.empty()) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, QString::fromUtf8("输入值无效!"));
            EXPECT_TRUE(lib.written.empty());
        } else {
            EXPECT_TRUE(messages.empty());
            ASSERT_EQ(lib.written.size(), 1u);
            const ByteArray sent(lib.written[0].begin(), lib.written[0].end());
            // The row's text gets its CRC from CompleteFrame before the comparison. Both sides are
            // turned into hex text, so a mismatch prints readable bytes.
            EXPECT_EQ(GetHEXString(sent), GetHEXString(*CompleteFrame(frame)));
        }
    }
};

class FieldInput : public ClickFixture, public testing::WithParamInterface<InputRow> {
protected:
    struct Target {
        QLineEdit* box;
        QPushButton* button;
    };
    // Pairs a box with a button whose command encodes it. The window has to be loaded first, as
    // the pointers belong to its controls.
    Target For(Field f) {
        frmMain& w = *window;
        switch (f) {
        case Field::Slaveaddr:
            return {w.ui().Slaveaddr, w.ui().Command59}; // the restart uses nothing else
        case Field::fhGPRSaddr:
            return {w.ui().fhGPRSaddr, w.ui().Command21};
        case Field::Update_speed:
            return {w.ui().Update_speed, w.ui().Command16};
        case Field::just1:
            return {w.ui().just1, w.ui().Command3};
        case Field::just2:
            return {w.ui().just2, w.ui().Command13};
        case Field::Array_type_CH1:
            return {w.ui().Array_type_CH1, w.ui().Command26};
        case Field::Array_type_CH2:
            return {w.ui().Array_type_CH2, w.ui().Command41};
        }
        return {nullptr, nullptr};
    }
};

TEST_P(FieldInput, RefusedWithTheMessageOrSentExactly) {
    const InputRow& row = GetParam();
    lib.openable = {1};
    frmMain& w = Load();
    w.ui().Combt->setCurrentText("9600");
    w.ui().cmdOpenPort->click();
    ASSERT_TRUE(lib.isOpen.count(1));
    if (row.model >= 0) {
        // The model has to be applied before the click, because it decides the register and the
        // scale for just1: 3276.7 is refused in hundredths but fits in tenths.
        w.ui().MODEL_X->setCurrentIndex(row.model);
        w.MODEL_X_Click();
    }
    // A valid address for the rows that test another field. It stands before the row's own text is
    // entered, as it would otherwise overwrite the text of the Slaveaddr rows.
    w.ui().Slaveaddr->setText("1");
    const Target t = For(row.field);
    // click() does nothing on a disabled button, so this tells a disabled control apart from a
    // wrong answer.
    ASSERT_TRUE(t.button->isEnabled());
    t.box->setText(QString::fromStdString(row.text));
    ClickAndExpect(t.button, row.frame);
}

// Crosses 7 fields with 10 texts into 70 rows, each with an empty frame, so each expects the
// message. "1e3" and "0x10" are among them although common number parsers accept them.
std::vector<InputRow> BadTexts() {
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"", "Empty"},
        {" ", "Space"},
        {"abc", "Letters"},
        {"1e3", "Exponent"},
        {"1,5", "Comma"},
        {"0x10", "Hex"},
        {"\xEF\xBC\x91\xEF\xBC\x92", "FullWidthDigits"}, // "１２"
        {std::string(500, '1'), "FiveHundredDigits"},
        {"1.2.3", "TwoPoints"},
        {"--1", "TwoSigns"},
    };
    std::vector<InputRow> rows;
    for (Field f : {Field::Slaveaddr, Field::fhGPRSaddr, Field::Update_speed, Field::just1,
                    Field::just2, Field::Array_type_CH1, Field::Array_type_CH2})
        for (const auto& [text, label] : texts)
            rows.push_back({f, text, "", -1, label});
    return rows;
}

// The rows come mostly in pairs around a limit: the last value that is sent, then the first that
// is refused. For just1, 327.67 is 32767 hundredths and goes out as 7F FF, while 327.68 would be
// 32768 and no longer fits. A new row needs a label not yet used for its field.
const InputRow kEdges[] = {
    {Field::Slaveaddr, "1", "01 06 00 25 5A A5", -1, "One"},
    {Field::Slaveaddr, " 2 ", "02 06 00 25 5A A5", -1, "SpacesAround"},
    {Field::Slaveaddr, "255.5", "00 06 00 25 5A A5", -1, "HalfToEven"},
    {Field::Slaveaddr, "2147483647", "FF 06 00 25 5A A5", -1, "Int32Max"},
    {Field::Slaveaddr, "2147483648", "", -1, "AboveInt32"},
    {Field::Slaveaddr, "-2147483648", "00 06 00 25 5A A5", -1, "Int32Min"},
    {Field::Slaveaddr, "-2147483649", "", -1, "BelowInt32"},
    {Field::fhGPRSaddr, "247", "01 06 00 1E 00 F7", -1, "Station247"},
    {Field::fhGPRSaddr, "2147483647", "01 06 00 1E FF FF", -1, "Int32Max"},
    {Field::fhGPRSaddr, "2147483648", "", -1, "AboveInt32"},
    {Field::fhGPRSaddr, "-2147483648", "01 06 00 1E 00 00", -1, "Int32Min"},
    {Field::fhGPRSaddr, "-2147483649", "", -1, "BelowInt32"},
    {Field::Update_speed, "300", "01 06 01 11 01 2C", -1, "Three100"},
    {Field::Update_speed, "-1", "01 06 01 11 00 FF", -1, "MinusOne"},
    {Field::Update_speed, "2147483648", "", -1, "AboveInt32"},
    {Field::just1, "1.5", "01 06 01 F4 00 96", -1, "OneAndAHalf"},
    {Field::just1, "327.67", "01 06 01 F4 7F FF", -1, "FineMax"},
    {Field::just1, "327.68", "", -1, "AboveFine"},
    {Field::just1, "-327.68", "01 06 01 F4 80 00", -1, "FineMin"},
    {Field::just1, "-327.69", "", -1, "BelowFine"},
    {Field::just1, "3276.7", "01 06 02 F8 7F FF", 3, "CoarseMaxOnP"},
    {Field::just1, "3276.8", "", 3, "AboveCoarseOnP"},
    {Field::just1, "-12.8", "01 06 02 F8 FF 80", 4, "CoarseOnK"},
    {Field::just2, "-327.68", "01 06 01 F5 80 00", -1, "FineMin"},
    {Field::just2, "327.68", "", -1, "AboveFine"},
    {Field::Array_type_CH1, "3950", "01 06 02 58 0F 6E", -1, "B3950"},
    {Field::Array_type_CH1, "32767", "01 06 02 58 7F FF", -1, "Int16Max"},
    {Field::Array_type_CH1, "32768", "", -1, "AboveInt16"},
    {Field::Array_type_CH1, "-32768", "01 06 02 58 80 00", -1, "Int16Min"},
    {Field::Array_type_CH1, "-32769", "", -1, "BelowInt16"},
    {Field::Array_type_CH2, "32767", "01 06 02 59 7F FF", -1, "Int16Max"},
    {Field::Array_type_CH2, "32768", "", -1, "AboveInt16"},
};

// The field's name keeps equal labels apart: Int32Max occurs for both Slaveaddr and fhGPRSaddr.
std::string RowName(const testing::TestParamInfo<InputRow>& info) {
    return std::string(FieldName(info.param.field)) + "_" + info.param.label;
}

INSTANTIATE_TEST_SUITE_P(BadText, FieldInput, testing::ValuesIn(BadTexts()), RowName);
INSTANTIATE_TEST_SUITE_P(Edges, FieldInput, testing::ValuesIn(kEdges), RowName);

// The two block reads go to address 0 whatever Slaveaddr holds; every other read needs
// a valid address.
struct ReadRow {
    // A pointer to a member, not to a button, so the table can be built before a window exists.
    // The test applies it to the window it has loaded.
    QPushButton* frmMainUi::*button;
    std::string frame; // empty when the click is refused
    std::string label;
};

void PrintTo(const ReadRow& r, std::ostream* os) {
    *os << r.label;
}

class ReadWithBadAddress : public ClickFixture, public testing::WithParamInterface<ReadRow> {};

TEST_P(ReadWithBadAddress, BlockReadsSendOthersRefuse) {
    const ReadRow& row = GetParam();
    lib.openable = {1};
    frmMain& w = Load();
    w.ui().Combt->setCurrentText("9600");
    w.ui().cmdOpenPort->click();
    ASSERT_TRUE(lib.isOpen.count(1));
    // The texts are tried in one window, one after the other; ClickAndExpect clears the records
    // between them.
    for (const char* text : {"abc", "", " ", "1.2.3"}) {
        // Names the address text in a failure message, since the four clicks share one test.
        SCOPED_TRACE(text);
        w.ui().Slaveaddr->setText(QString::fromUtf8(text));
        ClickAndExpect(w.ui().*row.button, row.frame);
    }
}

// The two frames sent begin with address 00 for each of the four bad texts. The empty frames stand
// for reads that take their address from Slaveaddr and are refused.
const ReadRow kReads[] = {
    {&frmMainUi::Command54, "00 03 02 58 00 02", "BValuesAll"},
    {&frmMainUi::Command22, "00 03 01 F4 00 02", "OffsetsAll"},
    {&frmMainUi::Command8, "", "TempCh1"},
    {&frmMainUi::Command12, "", "TempAll"},
    {&frmMainUi::Command2, "", "OffsetCh1"},
    {&frmMainUi::Command66, "", "NtcAll"},
};

INSTANTIATE_TEST_SUITE_P(Reads, ReadWithBadAddress, testing::ValuesIn(kReads),
                         [](const testing::TestParamInfo<ReadRow>& info) {
                             return info.param.label;
                         });

} // namespace
