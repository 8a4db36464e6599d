// Printer access: raw documents as the spooler receives them, and the character cells of the
// drawing road.
#include "PrintingFixture.h"

#include "printing/COTPrintHelper.h"

namespace kzt_print_helper_test {

using namespace kztest;

// The fixture records spooled documents, queue names and canvas drawing.
class PrintHelperTest : public PrinterFixture {};

TEST_F(PrintHelperTest, PrintLinesWritesAllButTheLastLineUnderTheFirstLinesName)
{
    COTPrintHelper helper;
    // PrintLines joins every line except the last into one document named after the first line. A
    // single line gives an empty document, and an empty list returns 0 without spooling.
    EXPECT_EQ(helper.PrintLines({"\n\rfirst\n\r", "\rsecond\n\r", "\n\r"}), 1);
    ASSERT_EQ(Raw().size(), 1u);
    EXPECT_EQ(Raw()[0].name, QStringLiteral("\n\rfirst\n\r"));
    EXPECT_EQ(Raw()[0].bytes, QByteArray("\n\rfirst\n\r\rsecond\n\r"));
    // One line: a document with no content.
    EXPECT_EQ(helper.PrintLines({"only"}), 1);
    ASSERT_EQ(Raw().size(), 2u);
    EXPECT_TRUE(Raw()[1].bytes.isEmpty());
    EXPECT_EQ(helper.PrintLines({}), 0);
}

TEST_F(PrintHelperTest, PrintLinesFailsWhenTheSpoolerRefuses)
{
    // When the spooler refuses the document, PrintLines returns 0.
    rawWorks = false;
    COTPrintHelper helper;
    EXPECT_EQ(helper.PrintLines({"a", "b"}), 0);
}

TEST_F(PrintHelperTest, PrintRawSpoolsOneDocumentPerCopyAndNeverReadsPastTheText)
{
    COTPrintHelper helper;
    // The first entry names the document, the count gives the number of copies, and the length 5
    // cuts "hello world" to "hello". Each entry after the name appends the text once more, which
    // is why "a" and "b" give "abcabc".
    EXPECT_EQ(helper.PrintRaw({"Report", "text"}, 3, 5, "hello world"), 1);
    ASSERT_EQ(Raw().size(), 3u);
    for (const auto& doc : Raw()) {
        EXPECT_EQ(doc.name, QStringLiteral("Report"));
        EXPECT_EQ(doc.bytes, QByteArray("hello"));
    }
    // A length beyond the text is cut to the text; three entries hold it twice.
    EXPECT_EQ(helper.PrintRaw({"Report", "a", "b"}, 1, 1000, "abc"), 1);
    EXPECT_EQ(Raw().back().bytes, QByteArray("abcabc"));
    const std::size_t before = Raw().size();
    // A copy count of 0 still returns 1 but spools nothing.
    EXPECT_EQ(helper.PrintRaw({"Report", "text"}, 0, 5, "hello"), 1);
    EXPECT_EQ(Raw().size(), before);
}

TEST_F(PrintHelperTest, CellMetricsFromTheFontAndThePrintableArea)
{
    COTPrintHelper helper;
    EXPECT_EQ(helper.m_nCharWidth, 0);
    // The cell metrics stay at zero until CreatePrinterDC succeeds and fills all four.
    ASSERT_EQ(helper.CreatePrinterDC(), 1);
    EXPECT_EQ(helper.m_nLineHeight, 45);
    EXPECT_EQ(helper.m_nCharWidth, 30);
    EXPECT_EQ(helper.m_nCharsPerLine, 160);
    EXPECT_EQ(helper.m_nLinesPerPage, 136);
    // A queue given by the caller replaces the configured one.
    ASSERT_EQ(helper.CreatePrinterDC(QStringLiteral("PDF")), 1);
    // The queue passed in is what gets opened.
    EXPECT_EQ(queues.back(), QStringLiteral("PDF"));
}

TEST_F(PrintHelperTest, DrawingRoadWithoutAPrinterFailsAtEveryStep)
{
    // With no printer present, every drawing step returns 0 and text output draws nothing.
    printerPresent = false;
    COTPrintHelper helper;
    EXPECT_EQ(helper.CreatePrinterDC(), 0);
    EXPECT_EQ(helper.StartDoc(QStringLiteral("x")), 0);
    EXPECT_EQ(helper.StartPage(), 0);
    EXPECT_EQ(helper.EndPage(), 0);
    EXPECT_EQ(helper.EndDoc(), 0);
    helper.TextOutWithFont(0, 0, QStringLiteral("nothing"), {});
    EXPECT_TRUE(canvas->texts.empty());
}

TEST_F(PrintHelperTest, TextOutWithFontRestoresThePreviousFont)
{
    COTPrintHelper helper;
    ASSERT_EQ(helper.CreatePrinterDC(), 1);
    ASSERT_EQ(helper.StartDoc(QStringLiteral("doc")), 1);
    ASSERT_EQ(helper.StartPage(), 1);
    // The 700 weight applies only to this text; the default 400 font is selected again afterwards.
    helper.TextOutWithFont(10, 20, QStringLiteral("bold"), PrintFontSpec{700, 0, 0});
    EXPECT_EQ(helper.Canvas()->SelectedFont().weight, 400);
    ASSERT_EQ(canvas->texts.size(), 1u);
    EXPECT_EQ(canvas->texts[0].font.weight, 700);
    EXPECT_EQ(canvas->texts[0].x, 10);
    EXPECT_EQ(canvas->texts[0].y, 20);
    EXPECT_EQ(helper.EndPage(), 1);
    EXPECT_EQ(helper.EndDoc(), 1);
}

} // namespace kzt_print_helper_test
