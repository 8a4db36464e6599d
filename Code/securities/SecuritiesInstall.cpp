#include "securities/SecuritiesInstall.h"

#include "securities/CActiveSec.h"
#include "securities/CMarketMovement.h"
#include "securities/CSecurityList.h"
#include "securities/CSecurityDescriptorWnd.h"
#include "securities/CSnapQuote.h"
#include "core/CommandIds.h"
#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"
#include "shell/CAppCommands.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace {
// The bands opened over their owners, so that hiding them needs no walk over every widget.
QList<QPointer<CSecurityDescriptorWnd>>& OpenBands()
{
    static QList<QPointer<CSecurityDescriptorWnd>> bands;
    return bands;
}
} // namespace

CSecurityDescriptorWnd* OpenSecurityDescriptor(QWidget* parent, int market, int32_t token, int rowTop, int rowBottom)
{
    if (!parent)
        return nullptr;
    // One band per owner: the previous one goes, whatever it showed.
    for (auto* old : parent->findChildren<CSecurityDescriptorWnd*>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    auto* band = new CSecurityDescriptorWnd(market, parent);
    const int height = CSecurityDescriptorWnd::kBandHeight;
    int top = 0;
    if (rowBottom >= 0)
        top = rowBottom + height <= parent->height() ? rowBottom : std::max(0, rowTop - height);
    band->setGeometry(0, top, parent->width(), height);
    band->ShowSecurity(token);
    band->show();
    band->raise();
    band->setFocus(Qt::OtherFocusReason);
    OpenBands().removeAll(nullptr);
    OpenBands().append(band);
    return band;
}

void HideSecurityDescriptors()
{
    for (const QPointer<CSecurityDescriptorWnd>& band : OpenBands())
        if (band && band->isVisible())
            band->hide();
}

void InstallSecurities()
{
    CAppCommands::SetCommandHandler(CommandId::ActiveSecurityList, [] {
        if (!CActiveSec::ShowActiveSecList())
            kz::MessageBox(QStringLiteral("Active Security List couldnot be invoked"));
    });
    // One security list at a time: the command does nothing while one is open.
    CAppCommands::SetCommandHandler(CommandId::SecurityList, [] { CSecurityList::Open(); });
    CAppCommands::SetCommandHandler(CommandId::SnapQuote, [] { CSnapQuote::Open(); });
    CAppCommands::SetCommandHandler(CommandId::MarketMovement, [] {
        // One at a time: the command does nothing while a dialog is open.
        if (CMarketMovement::Instance())
            return;
        CMarketMovement dialog;
        kz::ExecDialog(&dialog, QStringLiteral("Market Movement"));
    });
}
