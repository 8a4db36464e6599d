#include "ReportService.h"

#include "core/ByteWriter.h"

#include <algorithm>
#include <ctime>

namespace testhost {

namespace {

constexpr int kHeaderSize = 38;

void PutText(Bytes& m, std::size_t at, const std::string& text, std::size_t width)
{
    for (std::size_t i = 0; i < width && at + i < m.size(); ++i)
        m[at + i] = static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
}

Bytes Body(int16_t code, int length, char letter)
{
    Bytes m = TestHost::MakeMessage(code, length);
    m[kHeaderSize] = static_cast<uint8_t>(letter);
    return m;
}

} // namespace

Bytes ReportService::HeaderMessage(int16_t code, const Header& header)
{
    Bytes m = Body(code, 104, 'H');
    hostmsg::ByteWriter(m).U32(40, header.reportTime).U16(44, header.level).I16(76, header.userId);
    PutText(m, 46, header.memberId, 5);
    PutText(m, 51, header.memberName, 25);
    PutText(m, 78, header.userName, 26);
    return m;
}

Bytes ReportService::MarkMessage(int16_t code, char letter) { return Body(code, 40, letter); }

Bytes ReportService::TrailerMessage(int16_t code, int32_t messageCount)
{
    Bytes m = Body(code, 44, 'T');
    hostmsg::ByteWriter(m).I32(40, messageCount);
    return m;
}

Bytes ReportService::IndexRecordMessage(const std::vector<IndexRow>& rows)
{
    Bytes m = Body(kIndexReport, 42 + int(rows.size()) * kIndexRecordSize, 'R');
    hostmsg::ByteWriter w(m);
    w.U16(40, uint16_t(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t at = 42 + i * kIndexRecordSize;
        const IndexRow& r = rows[i];
        PutText(m, at, r.name, 24);
        w.I32(at + 24, r.prevClose).I32(at + 28, r.open).I32(at + 32, r.high).I32(at + 36, r.low);
        w.I32(at + 40, r.close).I32(at + 44, r.percentChange).I32(at + 48, r.week52High).I32(at + 52, r.week52Low);
    }
    return m;
}

std::vector<Bytes> ReportService::IndexReport(const Header& header, const std::vector<IndexRow>& rows, int perMessage)
{
    std::vector<Bytes> out;
    out.push_back(HeaderMessage(kIndexReport, header));
    const std::size_t step = std::size_t(std::max(1, perMessage));
    for (std::size_t i = 0; i < rows.size(); i += step) {
        const auto end = rows.begin() + std::ptrdiff_t(std::min(rows.size(), i + step));
        out.push_back(IndexRecordMessage(std::vector<IndexRow>(rows.begin() + std::ptrdiff_t(i), end)));
    }
    out.push_back(TrailerMessage(kIndexReport, int32_t(out.size() + 1)));
    return out;
}

std::vector<ReportService::IndexRow> ReportService::DemoIndexRows()
{
    return {
        {"VELDMARK 50", 1834050, 1835000, 1851275, 1829010, 1848890, 81, 1899000, 1520010},
        {"VELDMARK BANK", 4520000, 4519050, 4561000, 4490000, 4502575, -39, 4799900, 3900000},
        {"VELDMARK MIDCAP 100", 3102510, 3100000, 3140000, 3095000, 3139995, 121, 3200000, 2400000},
    };
}

void ReportService::Install(TestHost& host)
{
    host.SetHandler(kReportRequest, [this](const ReceivedRequest&) {
        ++m_requests;
        Header h;
        // Host seconds count from 1 January 1980.
        h.reportTime = uint32_t(std::time(nullptr) - 315513000);
        h.level = 0;
        h.memberId = "10001";
        h.memberName = "DEMO BROKING";
        h.userId = 0;
        return IndexReport(h, DemoIndexRows());
    });
}

} // namespace testhost
