#include "hostcomm/HostCommLog.h"

#include "platform/KzAppLog.h"
#include "platform/KzMessageBox.h"
#include "platform/KzServices.h"

#include <QString>

#include <cstdio>

namespace hostcomm {

void WriteAppLog(const std::string& text)
{
    if (kz::Service<kz::AppLog>())
        kz::WriteAppLog(QString::fromStdString(text));
    else
        std::fprintf(stderr, "appln.log: %s\n", text.c_str());
}

void ShowNotice(const std::string& text)
{
    // Notices come from the network workers: shown by the GUI thread, never waited for.
    if (kz::Service<kz::BoxPresenter>() || kz::IsRecordingMessageBoxes())
        kz::MessageBox(QString::fromStdString(text), QStringLiteral("KOVAZORA"), MB_OK);
    else
        std::fprintf(stderr, "notice: %s\n", text.c_str());
}

} // namespace hostcomm
