#pragma once
// The services that the windows of several libraries share, each an interface the program
// implements once (kz::app::Terminal) and every window finds through kz::Service (platform/KzServices.h).
// A library never installs a callback into another library's class: it asks for the service here.
//
// Tests install their own implementation for the time of a test (kz::Installed). Where a service
// is missing, the free functions below do what the window would do alone (the file dialogs run
// for real, a request goes to the market's interactive window) or nothing at all (no order, no
// print, no dialog), and say so in their result.
#include "platform/KzServices.h"
#include "platform/KzTypes.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <string>

class QWidget;
struct ORDER_INIT_DATA;

namespace kz {

// Starts what an initial-order record asks for (an order, a change, a cancellation, a status
// inquiry): the order initiator opens the order window, trade window or order status window.
class OrderStarter {
public:
    virtual ~OrderStarter() = default;
    virtual void StartOrder(const ORDER_INIT_DATA& record) = 0;
};
// False when no order starter is installed.
bool StartOrder(const ORDER_INIT_DATA& record);

// The limits library's client dialogs, run modally for the window that asks.
class ClientDialogs {
public:
    virtual ~ClientDialogs() = default;
    // The client list; the chosen account goes back to `caller` (a window of `callerWindowType`).
    virtual void OpenClientList(QWidget* parent, int callerWindowType, HWND caller, int market) = 0;
    // The client master, opened on `account` (the order window's "add this client?" answer).
    virtual void OpenClientMaster(QWidget* parent, int market, const QString& account) = 0;
};
// The client the list hands back to its caller: the block holds the account in its first 37 bytes
// and the participant in the 39 after them, each ended by a zero within its part; a short block
// leaves the missing part empty.
struct ChosenClient {
    QString account;
    QString participant;
};
ChosenClient ReadChosenClient(const unsigned char* data, std::size_t size);

// The colours a new window of a kind starts with: the session's default record of the kind,
// which a loaded colour scheme replaced. Null: the window's built-in colours.
class DefaultColours {
public:
    virtual ~DefaultColours() = default;
    virtual const void* DefaultRecord(int windowType, std::size_t size) = 0;
};
template <class Record>
const Record* DefaultColoursOf(int windowType)
{
    DefaultColours* colours = Service<DefaultColours>();
    return colours ? static_cast<const Record*>(colours->DefaultRecord(windowType, sizeof(Record))) : nullptr;
}

// Printing for the windows and the report engines: lines through the print view, raw text to
// the spooler, the default printer's page length and the print choice question.
class Printing {
public:
    virtual ~Printing() = default;
    // A printer is installed and no print is running.
    virtual bool Available() = 0;
    // False when there is no printer, it is busy, or no job ran (cancelled, no printer).
    virtual bool PrintLines(const QStringList& lines, bool headerLines) = 0;
    // Shows the lines in the print preview; false when it could not.
    virtual bool PreviewLines(const QStringList& lines, bool headerLines) = 0;
    // One document of `text` per copy, named by the title; true when every copy was spooled.
    virtual bool PrintRaw(const std::string& title, const std::string& text, int copies) = 0;
    // The default printer's lines per page, 0 when there is no printer.
    virtual int PageLength() = 0;
    // The print choice question: 1 print, 0 not; *save set when the answer is to be kept.
    virtual int AskPrintChoice(const QString& question, bool* save) = 0;
};

// The file dialogs. The program's own are Qt's; a test answers them itself.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen path, or empty when the user cancelled.
    virtual QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter) = 0;
    virtual QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) = 0;
};
// Through the installed file dialogs, else Qt's own.
QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter);
QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);

// Requests to the exchange: a message goes to the market's interactive session, which sends it.
class HostRequests {
public:
    virtual ~HostRequests() = default;
    // True when the message was handed to the session (not yet sent).
    virtual bool Post(int market, const u8* message, std::size_t length) = 0;
};
// Through the installed service, else to the market's interactive network window.
bool PostHostRequest(int market, const u8* message, std::size_t length);

} // namespace kz
