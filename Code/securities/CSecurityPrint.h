#pragma once
// The security windows' printing: a title line, a closing line and the report's lines, handed
// to the print view in one job. Tests install their own sink.
#include <QStringList>

#include <functional>

class CSecurityPrint
{
public:
    struct Job {
        QString title;
        QString closing;
        QStringList lines;
        bool landscape = false;
    };
    using Sink = std::function<void(const Job&)>;

    // Replaces the sink; an empty one restores the system printer.
    static void SetSink(Sink sink);
    // True while a job is being printed: windows start no other meanwhile.
    static bool IsPrinting();
    static void Print(const Job& job);
};
