#pragma once
// The application's default page set-up: the orientation and paper that every printer the
// program opens starts with. The report, inquiry and list windows choose it before they print
// (CKOVAPLUSApp::SetPrinterLandscape / SetPrinterPortrait); the print paths apply it to their
// device (kz::ApplyPrinterDefaults, platform/KzPrinterDefaultsUi.h). Until something is chosen
// the printer's own set-up stands.
namespace kz {

struct PrinterDefaults {
    // Values as a printer's device mode counts them.
    enum Orientation : int { kPrinterOrientation = 0, kPortrait = 1, kLandscape = 2 };
    enum Paper : int { kPrinterPaper = 0, kPaperA4 = 9 };

    int orientation = kPrinterOrientation;
    int paper = kPrinterPaper;

    // Any thread may print, so the defaults are read and written under a lock.
    static PrinterDefaults Current();
    static void Set(int orientation, int paper);
    // Back to the printer's own set-up (tests, a new session of the program).
    static void Reset();
};

} // namespace kz
