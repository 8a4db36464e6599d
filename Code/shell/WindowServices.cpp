/*
 * Front ends for the shared window services. Each one looks up the installed service through
 * Service<> and, where none is installed, falls back to what a lone window would do or reports
 * failure.
 */
#include "shell/WindowServices.h"

#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "platform/KzWindowMessages.h"

#include <QFileDialog>

#include <algorithm>
#include <cstring>
#include <limits>

namespace kz {

ChosenClient ReadChosenClient(const unsigned char* data, std::size_t size)
{
    // Empty when there is no block or the part starts past its end. Otherwise the width is clamped
    // to what is left and the text stops at the first zero. With size 50, the account is bytes
    // 0–36 and the participant is only bytes 37–49.
    auto part = [&](std::size_t at, std::size_t width) {
        if (!data || size <= at)
            return QString();
        const std::size_t n = std::min(width, size - at);
        const char* text = reinterpret_cast<const char*>(data + at);
        return QString::fromLatin1(text, int(strnlen(text, n))).trimmed();
    };
    return {part(0, 37), part(37, 39)};
}

bool StartOrder(const ORDER_INIT_DATA& record)
{
    OrderStarter* starter = Service<OrderStarter>();
    if (!starter)
        return false;
    starter->StartOrder(record);
    return true;
}

QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter)
{
    if (FileDialogs* dialogs = Service<FileDialogs>())
        return dialogs->ChooseSaveFile(parent, caption, suggested, filter);
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    if (FileDialogs* dialogs = Service<FileDialogs>())
        return dialogs->ChooseOpenFile(parent, caption, folder, filter);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

bool PostHostRequest(int market, const u8* message, std::size_t length)
{
    if (HostRequests* requests = Service<HostRequests>())
        return requests->Post(market, message, length);
    // The fallback knows only markets 0 and 1, and caps the length at the i16 maximum (32767)
    // because PostBlockToWindow takes an i16.
    if ((market != 0 && market != 1) || !message || length > std::size_t(std::numeric_limits<i16>::max()))
        return false;
    const HWND net = gApp.GetNetworkWindow(market == 0 ? NetworkWindowSlot::InteractiveCM : NetworkWindowSlot::InteractiveZORA).hWnd;
    // True only when the market's network window exists and the post reports success.
    return net && gApp.m_Utility.PostBlockToWindow(net, static_cast<u16>(WM_HOST_REQUEST), 0, message, static_cast<i16>(length)) != 0;
}

} // namespace kz
