#include "config/ConfigControls.h"

#include "session/CAppSession.h"

#include <QComboBox>

namespace configui {

bool AnyMarketLoggedOn() { return gApp.m_MarketSession[0].m_bLoggedOn == 1 || gApp.m_MarketSession[1].m_bLoggedOn == 1; }

QComboBox* MakeList(QWidget* parent, const char* id, bool editable)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(id));
    box->setEditable(editable);
    box->setInsertPolicy(QComboBox::NoInsert);
    // The pages fill their lists when the sheet first shows them, after the sheet was laid out:
    // a list as wide as its entries, the sheet growing with it.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

void AddSorted(QComboBox* box, const QString& text)
{
    int at = 0;
    while (at < box->count() && QString::compare(box->itemText(at), text, Qt::CaseInsensitive) <= 0)
        ++at;
    box->insertItem(at, text);
}

} // namespace configui
