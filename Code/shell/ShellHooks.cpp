/*
 * Plugs the shell into the local database layer and holds the theme hooks. InstallShellHooks
 * installs the string table and the restore hooks. It then gives the database environment log and
 * message-box callbacks, and gives the client session lambdas that read the global session gApp.
 * The theme hooks live in one function-local static; SetThemeLifecycleHooks replaces them whole
 * and GetThemeLifecycleHooks reads them by reference.
 */
#include "shell/ShellHooks.h"

#include "controls/FitToFont.h"

#include "session/CAppSession.h"
#include "session/SessionDatabase.h"
#include "platform/KzMessageBox.h"
#include "localdb/LdbHooks.h"
#include "shell/resources/StringTable.h"
#include "settings/UtilLog.h"

#include <QApplication>
#include <QComboBox>
#include <QMetaObject>

#include <cstring>

void InstallShellHooks()
{
    InstallStringTable();
    InstallRestoreHooks();
    // Dialogs placed in pixels for another font grow to show their texts at this one.
    kz::controls::InstallFitOnShow();

    // Starts from the environment now in place, so the fields this function does not set keep
    // their values.
    LdbEnvironment env = GetLdbEnvironment();
    env.writeAppLog = [](const std::string& text) { UtilLog::WriteAppLog(text.c_str()); };
    env.messageBox = [](const std::string& text, const std::string& caption) {
        kz::MessageBox(QString::fromStdString(text), QString::fromStdString(caption), MB_OK);
    };
    SetLdbEnvironment(env);

    // What the client, portfolio and short-description records need of the session.
    LdbClientSession clients;
    clients.brokerId = [](int market) {
        // Only markets 0 and 1 have a session; any other index gets an empty id and never touches
        // m_MarketSession.
        if (market != 0 && market != 1)
            return std::string();
        const char* id = gApp.m_MarketSession[market].m_szBrokerId;
        // strnlen bounds the length by the field's size, so an id that fills the field without a
        // zero still stops at its end.
        return std::string(id, strnlen(id, sizeof gApp.m_MarketSession[market].m_szBrokerId));
    };
    clients.currentMarket = [] { return static_cast<int>(gApp.m_nCurrentMarket); };
    clients.debarredClientsPresent = [] { gApp.m_bDebarredClientsPresent = 1; };
    // The list is a GUI widget: changed in the GUI thread whichever thread wrote the record.
    clients.shortDescAdded = [](const std::string& text) {
        QMetaObject::invokeMethod(qApp, [t = QString::fromLatin1(text.c_str())] {
            if (gApp.m_pShortDescList && gApp.m_pShortDescList->findText(t, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
                gApp.m_pShortDescList->addItem(t);
        });
    };
    clients.shortDescRemoved = [](const std::string& text) {
        QMetaObject::invokeMethod(qApp, [t = QString::fromLatin1(text.c_str())] {
            if (!gApp.m_pShortDescList)
                return;
            const int i = gApp.m_pShortDescList->findText(t, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (i >= 0)
                gApp.m_pShortDescList->removeItem(i);
        });
    };
    SetLdbClientSession(clients);
}

namespace {
ThemeLifecycleHooks& themeHooks()
{
    static ThemeLifecycleHooks hooks;
    return hooks;
}
} // namespace

void SetThemeLifecycleHooks(ThemeLifecycleHooks hooks)
{
    themeHooks() = std::move(hooks);
}

const ThemeLifecycleHooks& GetThemeLifecycleHooks()
{
    return themeHooks();
}
