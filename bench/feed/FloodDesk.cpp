#include "FloodDesk.h"

#include "LogonService.h"
#include "MarketWatchFeed.h"
#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "core/WindowTypes.h"
#include "depth/CMBO.h"
#include "depth/CMBP.h"
#include "inquiries/CComInquiryWnd.h"
#include "localdb/CKovaPlusDB.h"
#include "logon/CLogon.h"
#include "marketwatch/CMarketWatch.h"
#include "marketwatch/MarketWatchRecords.h"
#include "orderentry/COrderWindow.h"
#include "platform/KzWindow.h"
#include "session/CAppSession.h"
#include "settings/UtilLog.h"
#include "shell/CMDIChild.h"

#include <QApplication>
#include <QMdiArea>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>

namespace flood {

using story::ScriptedUser;
using story::StoryWorld;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStepMs = 180000;

template <class Window>
Window* Shown(int type)
{
    for (int i = 0; i < gApp.GetTaskCount(type); ++i)
        if (auto* w = dynamic_cast<Window*>(gApp.GetTaskInfo(type, i).pWnd))
            if (w->isVisible())
                return w;
    return nullptr;
}

CComInquiryWnd* InquiryWindow(int kind)
{
    for (int i = 0; i < gApp.GetTaskCount(WindowType::ComInquiryWnd); ++i)
        if (auto* w = dynamic_cast<CComInquiryWnd*>(gApp.GetTaskInfo(WindowType::ComInquiryWnd, i).pWnd))
            if (w->InquiryKind() == kind && w->isVisible())
                return w;
    return nullptr;
}

} // namespace

double Setting(const char* name, double otherwise)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : otherwise;
}

int Securities() { return int(Setting("KZ_FLOOD_SECURITIES", 500)); }

COrderWindow* OrderWindow() { return Shown<COrderWindow>(WindowType::OrderWindow); }

// The watch's window made the active one and the keyboard given to it, as a click on it does.
bool FocusWatch(CMarketWatch* watch)
{
    if (CMDIChild* frame = watch->GetParentFrame()) {
        if (frame->mdiArea())
            frame->mdiArea()->setActiveSubWindow(frame);
        frame->raise();
        frame->activateWindow();
        frame->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < frame->GetTabCount(); ++i)
            if (frame->GetTabView(i) == watch)
                frame->ActivateTab(i);
    }
    watch->setFocus(Qt::OtherFocusReason);
    const auto inWatch = [watch] {
        QWidget* f = QApplication::focusWidget();
        return f && (f == watch || watch->isAncestorOf(f));
    };
    if (inWatch())
        return true;
    ScriptedUser::WaitUntil([watch, inWatch] {
        watch->setFocus(Qt::OtherFocusReason);
        return inWatch();
    }, 2000);
    if (!inWatch())
        std::fprintf(stderr, "flood: the watch did not take the keyboard (frame %p, mdi %p, focus %s)\n",
                     static_cast<void*>(watch->GetParentFrame()),
                     watch->GetParentFrame() ? static_cast<void*>(watch->GetParentFrame()->mdiArea()) : nullptr,
                     QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    return inWatch();
}


int Desk::AppLogRefusals() const
{
    const QString log = world->AppLog();
    // A lagging receiver's kept trades and messages past their bound are dropped and logged too.
    return int(log.count(QStringLiteral("posts to it are refused")) + log.count(QStringLiteral("were refused")) +
               log.count(QStringLiteral("further messages for it are dropped")));
}

std::string Desk::LogOnToBothMarkets()
{
    const auto userOf = [](int market) { return market == 1 ? QStringLiteral("2001") : QStringLiteral("1001"); };
    if (!ScriptedUser::WaitUntil([] { return StoryWorld::LogonWindowReady(); }, kStepMs))
        return "no logon window: " + StoryWorld::DescribeScreen().toStdString();
    const auto shownMarket = [] {
        const QString text = StoryWorld::LogonWindow()->Edit(CLogon::kMarket)->text().trimmed();
        return text == QStringLiteral("ZORA") ? 1 : text == QStringLiteral("CM") ? 0 : -1;
    };
    if (!ScriptedUser::WaitUntil([&] { return shownMarket() >= 0; }, kStepMs))
        return "no market in the logon window";
    const int first = shownMarket();
    world->TypeLogon(userOf(first), QStringLiteral("DEMO1"), QStringLiteral("Demo@123"), kStepMs);
    if (!ScriptedUser::WaitUntil([first] { return StoryWorld::DeskReady(first); }, kStepMs))
        return "first market never ready: " + StoryWorld::DescribeScreen().toStdString();
    ScriptedUser::WaitUntil([] { return gApp.m_bMsgDownloadInProgress == 0; }, kStepMs);
    world->BackToLogon();
    if (!ScriptedUser::WaitUntil([&] { return StoryWorld::LogonWindowReady() && shownMarket() >= 0; }, kStepMs))
        return "no second logon: " + StoryWorld::DescribeScreen().toStdString();
    world->TypeLogon(userOf(shownMarket()), QStringLiteral("DEMO1"), QStringLiteral("Demo@123"), kStepMs);
    if (!ScriptedUser::WaitUntil([] { return StoryWorld::DeskReady(1) && StoryWorld::DeskReady(0); }, kStepMs))
        return "second market never ready: " + StoryWorld::DescribeScreen().toStdString();
    return {};
}

bool Desk::OpenWindows()
{
    // Pane 1: the capital market's securities first, then the lending market's, up to 500 rows;
    // pane 2 the other way round.
    panes[0] = StoryWorld::FirstMarketWatch();
    if (!panes[0]) {
        error = "no market watch";
        return false;
    }
    for (int p = 0; p < 2; ++p) {
        CMarketWatch* watch = panes[p];
        if (p == 1) {
            panes[0]->setFocus();
            panes[0]->SendMessage(WM_COMMAND, WPARAM(CMarketWatch::kCmdNewWatch), 0);
            ScriptedUser::WaitUntil([] { return gApp.GetTaskCount(WindowType::MarketWatch) >= 2; }, 5000);
            for (int i = 0; i < gApp.GetTaskCount(WindowType::MarketWatch); ++i)
                if (auto* w = dynamic_cast<CMarketWatch*>(gApp.GetTaskInfo(WindowType::MarketWatch, i).pWnd); w && w != panes[0])
                    watch = w;
            if (!watch || watch == panes[0]) {
                error = "no second pane: " + StoryWorld::DescribeScreen().toStdString();
                return false;
            }
            panes[1] = watch;
        }
        std::vector<std::pair<i32, int>> items;
        for (int k = 0; k < 2; ++k)
            for (uint32_t t : tokens[std::size_t(p == 0 ? k : 1 - k)])
                if (items.size() < 500)
                    items.emplace_back(i32(t), 1);
        watch->GetGrid()->SetCurrentRow(0, 1);
        watch->AddSecurityItems(items, false);
        watch->GetGrid()->SetCurrentRow(0, 1);
        ScriptedUser::WaitUntil([] { return false; }, 200);
    }
    // The first pane in front, its first row (the capital market's first security) current.
    FocusWatch(panes[0]);
    // Market by price and market by order of the first row, as a dealer opens them: the key on
    // the row, then Enter in the inquiry window when one asks for the contract.
    for (const auto& [key, kind] : {std::pair{Qt::Key_F6, int(CComInquiryWnd::MarketByPrice)},
                                    std::pair{Qt::Key_F5, int(CComInquiryWnd::MarketByOrder)}}) {
        const int k = kind;
        const auto opened = [k] {
            return k == CComInquiryWnd::MarketByPrice ? Shown<CMBP>(WindowType::MBP) != nullptr : Shown<CMBO>(WindowType::MBO) != nullptr;
        };
        for (int attempt = 0; attempt < 3 && !opened(); ++attempt) {
            FocusWatch(panes[0]);
            panes[0]->GetGrid()->SetCurrentRow(0, 1);
            ScriptedUser::WaitUntil([] { return false; }, 50);
            std::fprintf(stderr, "flood: key %x on %s\n", unsigned(key),
                         QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
            world->User().Press(key);
            ScriptedUser::WaitUntil([k, opened] { return InquiryWindow(k) != nullptr || opened(); }, 5000);
            if (CComInquiryWnd* inquiry = InquiryWindow(k); inquiry && !opened()) {
                // The contract typed in full: the window may offer the other market's. Market by
                // order asks for the odd-lot book, the one the demo exchange answers.
                for (const auto& [field, text] : {std::pair{int(CComInquiryWnd::FMarketType), k == CComInquiryWnd::MarketByOrder ? "O" : "N"},
                                                  std::pair{int(CComInquiryWnd::FInstrument), "EQUITY"},
                                                  std::pair{int(CComInquiryWnd::FSymbol), "DEMO00001"},
                                                  std::pair{int(CComInquiryWnd::FSeries), "EQ"}}) {
                    auto* edit = qobject_cast<CGEdit*>(inquiry->GetControl(field));
                    if (!edit || !edit->isEnabled())
                        continue;
                    edit->setFocus(Qt::OtherFocusReason);
                    ScriptedUser::WaitUntil([edit] { return edit->hasFocus(); }, 2000);
                    edit->selectAll();
                    world->User().Type(QString::fromLatin1(text));
                }
                ScriptedUser::WaitUntil([] { return false; }, 50);
                world->User().Press(Qt::Key_Return);
            }
            ScriptedUser::WaitUntil(opened, 10000);
        }
        if (!opened()) {
            CComInquiryWnd* inquiry = InquiryWindow(k);
            error = "key " + std::to_string(key) + " opened nothing: inquiry " +
                    (inquiry ? "'" + inquiry->StatusText().toStdString() + "' " + inquiry->FieldText(CComInquiryWnd::FMarketType).toStdString() +
                                   "/" + inquiry->FieldText(CComInquiryWnd::FInstrument).toStdString() + "/" +
                                   inquiry->FieldText(CComInquiryWnd::FSymbol).toStdString() + "/" +
                                   inquiry->FieldText(CComInquiryWnd::FSeries).toStdString() + "/" +
                                   inquiry->FieldText(CComInquiryWnd::FBookType).toStdString()
                             : std::string("none")) +
                    " " + StoryWorld::DescribeScreen().toStdString() + "\n" + world->User().Transcript().toStdString();
            return false;
        }
    }
    // Both tickers and the index window, by their keys on the frame.
    for (const auto& [type, key] : {std::pair{WindowType::CMTicker, Qt::Key_W}, std::pair{WindowType::ZORATicker, Qt::Key_Q},
                                    std::pair{WindowType::IndexWindow, Qt::Key_I}}) {
        KzWindow* w = gApp.GetTaskInfo(type, 0).pWnd;
        auto* widget = dynamic_cast<QWidget*>(w);
        if (!widget || !widget->isVisible()) {
            FocusWatch(panes[0]);
            world->User().Press(key, Qt::ControlModifier);
            const int t = type;
            ScriptedUser::WaitUntil([t] {
                auto* shown = dynamic_cast<QWidget*>(gApp.GetTaskInfo(t, 0).pWnd);
                return shown && shown->isVisible();
            }, 5000);
        }
    }
    FocusWatch(panes[0]);
    panes[0]->GetGrid()->SetCurrentRow(0, 1);
    ScriptedUser::WaitUntil([] { return false; }, 300);
    return true;
}


bool Desk::Build()
{
    const int n = Securities();
    testhost::DemoExchange::Options options;
    options.securities = n;
    options.participants = 20;
    options.feedPeriodMs = 0;
    world = std::make_unique<StoryWorld>(options, 0);
    // The program's log in the world's folder, where the refusals of full queues are counted.
    UtilLog::SetAppLogFile(world->Folder() + QStringLiteral("/appln.log"));
    world->User().AddRule({QStringLiteral("No Security in LDB. Please Upload"), QStringLiteral("OK")});
    world->User().AddRule({QStringLiteral("Account Number not present in the Client Master"), QStringLiteral("No")});
    world->User().AddRule({QStringLiteral("Do You Want To Save the Settings"), QStringLiteral("No")});
    if (!world->Start()) {
        error = world->Error().toStdString();
        return false;
    }
    for (int m = 0; m < 2; ++m) {
        std::vector<uint32_t> t;
        for (const auto& s : testhost::LogonService::MakeSecurities(m, n, 0))
            t.push_back(uint32_t(s.token));
        tokens.push_back(std::move(t));
    }
    // The checks find a security's last quote by its token alone.
    for (uint32_t t : tokens[0])
        if (std::find(tokens[1].begin(), tokens[1].end(), t) != tokens[1].end()) {
            error = "security " + std::to_string(t) + " is in both markets";
            return false;
        }
    if (const std::string e = LogOnToBothMarkets(); !e.empty()) {
        error = e;
        return false;
    }
    if (!OpenWindows())
        return false;
    const auto start = Clock::now();
    rounds = std::make_unique<FloodRounds>(tokens, std::max(1, int(Setting("KZ_FLOOD_ROUNDS", 6))),
                                          int(Setting("KZ_FLOOD_COMPRESS_EVERY", 2)));
    const int threads = std::max(1, int(Setting("KZ_FLOOD_SENDERS", 3)));
    std::fprintf(stderr,
                 "flood: %d securities a market, %zu datagrams (%zu messages, %.1f a datagram) in %zu rounds, %d lanes over %d "
                 "sender threads, built in %.1f s\n",
                 n, rounds->datagrams, rounds->messages, rounds->MessagesPerDatagram(), rounds->rounds.size(), rounds->lanes,
                 threads, std::chrono::duration<double>(Clock::now() - start).count());
    const uint16_t swapped = world->Exchange().BroadcastPort();
    port = uint16_t((swapped >> 8) | (swapped << 8));
    sender = std::make_unique<FloodSender>(*rounds, world->Exchange().Group(), port, threads);
    yardstick = std::make_unique<PlainReceiver>(world->Exchange().Group(), "127.0.0.1",
                                                std::vector<uint8_t>{testhost::MarketWatchFeed::StreamId(0),
                                                                     testhost::MarketWatchFeed::StreamId(1)},
                                                tokens);
    if (!yardstick->Ok()) {
        error = "the yardstick's socket could not be opened";
        return false;
    }
    yardstickSender = std::make_unique<FloodSender>(*rounds, world->Exchange().Group(), yardstick->Port(), threads);
    const UdpState terminalSockets = UdpSockets(port);
    std::fprintf(stderr, "flood: the terminal reads port %u with %d socket(s), the yardstick port %u with %d\n", unsigned(port),
                 terminalSockets.sockets, unsigned(yardstick->Port()), UdpSockets(yardstick->Port()).sockets);
    return true;
}

namespace {

std::unique_ptr<Desk> g_desk;
bool g_tried = false;

// The quotes of a round by token (both markets; the demo's tokens differ between markets).
std::unordered_map<uint32_t, const testhost::DemoFeed::Quote*> QuotesByToken(const Round& last)
{
    std::unordered_map<uint32_t, const testhost::DemoFeed::Quote*> out;
    for (int m = 0; m < 2; ++m)
        for (const auto& q : last.quotes[m])
            out[q.token] = &q;
    return out;
}

void Note(std::string* first, const std::string& what)
{
    if (first && first->empty())
        *first = what;
}

// The digits of a cell's text as a number ("1,250" and "*       3" alike); -1 without digits.
long long Digits(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    return digits.isEmpty() ? -1 : digits.toLongLong();
}

long long Hundredths(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? std::llround(v * 100.0) : -1;
}

} // namespace

Desk* TheDesk(std::string* errorOut)
{
    if (!g_tried) {
        g_tried = true;
        g_desk = std::make_unique<Desk>();
        if (!g_desk->Build())
            std::fprintf(stderr, "flood: the desk could not be set up: %s\n", g_desk->error.c_str());
    }
    if (!g_desk || !g_desk->error.empty()) {
        if (errorOut)
            *errorOut = g_desk ? g_desk->error : "no desk";
        return nullptr;
    }
    return g_desk.get();
}

void EndTheDesk()
{
    if (!g_desk)
        return;
    g_desk->sender.reset();
    g_desk->yardstickSender.reset();
    g_desk->yardstick.reset();
    g_desk->world.reset();
}

int Desk::StoredDifferences(const Round& last, std::string* first) const
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return -1;
    int differ = 0;
    for (int m = 0; m < 2; ++m)
        for (const auto& q : last.quotes[m]) {
            ldb_market_key key{};
            key.token = int32_t(q.token);
            key.book_type = 1;
            ldb_market_info info{};
            std::string d;
            if (db->GetMktInfoTokBook(key, &info) != 0)
                d = "no stored market picture";
            else if (d = CommonDiffers(info, q); d.empty())
                if (d = LevelsDiffer(info, q); d.empty())
                    d = OrdersDiffer(info, q);
            if (!d.empty()) {
                ++differ;
                Note(first, "stored market picture of " + std::to_string(q.token) + ": " + d);
            }
        }
    std::vector<ldb_index_info> indices;
    db->ReadAllIndexInfo(indices);
    for (const auto& sent : last.indices) {
        const ldb_index_info* stored = nullptr;
        for (const auto& i : indices) {
            std::string name(i.index_name, strnlen(i.index_name, sizeof i.index_name));
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            if (name == sent.name)
                stored = &i;
        }
        if (!stored || stored->current_index != sent.current) {
            ++differ;
            Note(first, "stored index " + sent.name + ": " +
                            (stored ? std::to_string(stored->current_index) + " where " + std::to_string(sent.current) + " was sent"
                                    : std::string("not stored")));
        }
    }
    return differ;
}

int Desk::ShownDifferences(const Round& last, std::string* first) const
{
    const auto quotes = QuotesByToken(last);
    int differ = 0;
    for (int p = 0; p < 2; ++p) {
        CMarketWatch* pane = panes[p];
        if (!pane)
            continue;
        CGridCtrl* grid = pane->GetGrid();
        for (int r = 0; r < grid->GetRowCount(); ++r) {
            const auto it = quotes.find(pane->GetRowToken(r));
            if (it == quotes.end())
                continue;
            const testhost::DemoFeed::Quote& q = *it->second;
            const QString ltp = grid->GetCellText(r, mw::col::LTP).trimmed();
            std::string d;
            if (ltp != QString::number(double(q.last) / 100.0, 'f', 2))
                d = "last price shows \"" + ltp.toStdString() + "\"";
            for (const auto& [column, name, want] : {std::tuple{mw::col::BuyPrice, "buy price", int64_t(q.buy[0].price)},
                                                     std::tuple{mw::col::BuyVol, "buy quantity", int64_t(q.buy[0].quantity)},
                                                     std::tuple{mw::col::SellPrice, "sell price", int64_t(q.sell[0].price)},
                                                     std::tuple{mw::col::SellVol, "sell quantity", int64_t(q.sell[0].quantity)},
                                                     std::tuple{mw::col::TrdQty, "traded quantity", int64_t(q.traded)},
                                                     std::tuple{mw::col::High, "high", int64_t(q.high)},
                                                     std::tuple{mw::col::Low, "low", int64_t(q.low)}}) {
                std::int64_t shown = -1;
                if (d.empty() && (!grid->GetCellFigure(r, column, shown) || shown != want))
                    d = std::string(name) + " shows " + std::to_string(shown) + " (\"" +
                        grid->GetCellText(r, column).trimmed().toStdString() + "\") where " + std::to_string(want) + " was sent";
            }
            if (!d.empty()) {
                ++differ;
                Note(first, "market watch pane " + std::to_string(p + 1) + " row " + std::to_string(r + 1) + " (" +
                                std::to_string(q.token) + "): " + d);
            }
        }
    }
    if (CMBP* mbp = Shown<CMBP>(WindowType::MBP)) {
        const auto it = quotes.find(mbp->Token());
        CGridCtrl* grids[2] = {mbp->Grid(CMBP::BuyGrid), mbp->Grid(CMBP::SellGrid)};
        if (it == quotes.end() || !grids[0] || !grids[1]) {
            ++differ;
            Note(first, "market by price shows no security of the flood");
        } else {
            const testhost::DemoFeed::Quote& q = *it->second;
            std::string d;
            for (int side = 0; side < 2 && d.empty(); ++side)
                for (int r = 0; r < testhost::DemoFeed::kLevels && d.empty(); ++r) {
                    const testhost::FeedLevel& level = side == 0 ? q.buy[r] : q.sell[r];
                    // Buy: orders, quantity, price; sell: price, quantity, orders.
                    const int priceCol = side == 0 ? 2 : 0, ordersCol = side == 0 ? 0 : 2;
                    const QString price = grids[side]->GetCellText(r, priceCol), quantity = grids[side]->GetCellText(r, 1),
                                  orders = grids[side]->GetCellText(r, ordersCol);
                    if (Hundredths(price) != level.price || Digits(quantity) != level.quantity ||
                        (level.orders > 0 && Digits(orders) != level.orders))
                        d = std::string(side == 0 ? "buy" : "sell") + " level " + std::to_string(r + 1) + " shows " +
                            orders.trimmed().toStdString() + " / " + quantity.trimmed().toStdString() + " / " +
                            price.trimmed().toStdString() + " where " + std::to_string(level.orders) + " / " +
                            std::to_string(level.quantity) + " / " + std::to_string(level.price) + " was sent";
                }
            if (!d.empty()) {
                ++differ;
                Note(first, "market by price of " + std::to_string(q.token) + ": " + d);
            }
        }
    }
    return differ;
}

int Desk::YardstickDifferences(const Round& last, std::string* first) const
{
    int differ = 0;
    for (int m = 0; m < 2; ++m)
        for (const auto& q : last.quotes[m]) {
            std::string d;
            const ldb_market_info* depth = yardstick->FromDepth(m, q.token);
            const ldb_market_info* best = yardstick->FromBestPrices(m, q.token);
            if (!depth || !best)
                d = depth ? "no best prices" : "no depth";
            else if (d = CommonDiffers(*depth, q); d.empty())
                if (d = OrdersDiffer(*depth, q); d.empty())
                    if (d = CommonDiffers(*best, q); d.empty())
                        d = LevelsDiffer(*best, q);
            if (!d.empty()) {
                ++differ;
                Note(first, "the yardstick's figures of " + std::to_string(q.token) + ": " + d);
            }
        }
    return differ;
}

} // namespace flood
