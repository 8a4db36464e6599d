#pragma once
// The watch file of a user and market: which security stands in which row of which pane,
// kept between runs in the "MWBackup" folder. Text files of the current layout (a tagged
// first line, then one tab-separated line a row), text files of the untagged layout, and the
// earlier fixed-size records are read; only the current layout is written.
//
// The file is the user's to edit or to carry between machines, so it is read as untrusted
// bytes: its size is bounded, every line must consist of the numbers its layout names and
// every number must name a real pane, row and market type. A file that breaks any of this is
// refused as a whole; nothing of it reaches the database.
#include "platform/KzTypes.h"

#include <QByteArray>
#include <QString>
#include <vector>

class CMwWatchFile {
public:
    static constexpr const char* kTag = "KovaPlusMW";
    static constexpr int kVersion = 100;
    static constexpr int kEarlierRecordSize = 20;
    // Five panes of 500 rows: a file of more rows than that is not one this program wrote.
    static constexpr int kMaxRows = 5 * 500;
    static constexpr qint64 kMaxTextBytes = 256 * 1024;

    struct Row {
        int pane = 0;
        int row = 0;
        int marketType = 0;
        u32 token = 0;
        u32 secondToken = 0; // the second leg of a spread (market type 5), else 0
        bool operator==(const Row&) const = default;
    };

    struct Parsed {
        bool ok = false;
        int version = 0;   // 100, or 0 for the untagged and the earlier layouts
        std::vector<Row> rows;
        QString fault;     // why the file was refused
    };

    // "MW-<user><market>.dat" and "MW<user><market>.dat".
    static QString CurrentFileName(long long userId, int market);
    static QString EarlierFileName(long long userId, int market);

    static Parsed ParseText(const QByteArray& bytes);
    static Parsed ParseEarlier(const QByteArray& bytes);
    // The current layout: the tagged first line, then the rows with a token and a market type
    // of at least 1.
    static QByteArray Format(const std::vector<Row>& rows);
};
