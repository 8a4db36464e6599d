#pragma once
// The security windows' printing: a title line, a closing line and the report's lines, handed
// to the print view in one job.
#include <QStringList>

class CSecurityPrint
{
public:
    struct Job {
        QString title;
        QString closing;
        QStringList lines;
    };

    // True while a job is being printed: windows start no other meanwhile.
    static bool IsPrinting();
    // False when there is no printer or it did not print.
    static bool Print(const Job& job);
};
