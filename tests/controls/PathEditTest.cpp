// A path field shows a path from its beginning; one wider than the field ends in "…" while the
// user is not typing in it, with the whole path in its tool tip, and the path itself is what the
// field holds.
#include "controls/CPathEdit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kLong = QStringLiteral("/home/dealer/KovaZoraData-DSK/backups/lending-market/2026/december/data");

struct PathEditFixture : ::testing::Test {
    QWidget window;
    CPathEdit* path = new CPathEdit(&window);
    QLineEdit* other = new QLineEdit(&window);

    void SetUp() override
    {
        path->setGeometry(10, 10, 200, 24);
        other->setGeometry(10, 40, 200, 24);
        window.resize(240, 80);
        window.show();
        window.activateWindow();
        other->setFocus();
        QApplication::processEvents();
    }
};

TEST_F(PathEditFixture, ALongPathShowsItsBeginningElidedWithTheWholePathAsTooltip)
{
    path->setText(kLong);
    EXPECT_EQ(path->text(), kLong);
    EXPECT_EQ(path->toolTip(), kLong);
    EXPECT_EQ(path->cursorPosition(), 0);
    const QString shown = path->ShownText();
    ASSERT_NE(shown, kLong);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(kLong.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_LE(path->fontMetrics().horizontalAdvance(shown), path->width());
    // Painting the elided form must not change what the field holds.
    path->repaint();
    EXPECT_EQ(path->text(), kLong);
}

TEST_F(PathEditFixture, AShortPathAndAPathBeingTypedShowWhole)
{
    path->setText(QStringLiteral("/tmp/data"));
    EXPECT_EQ(path->ShownText(), QStringLiteral("/tmp/data"));
    EXPECT_EQ(path->toolTip(), QStringLiteral("/tmp/data"));
    path->setText(kLong);
    path->setFocus();
    QApplication::processEvents();
    if (!path->hasFocus())
        GTEST_SKIP() << "the platform gives no keyboard focus";
    EXPECT_EQ(path->ShownText(), kLong);
    QTest::keyClick(path, Qt::Key_End);
    QTest::keyClicks(path, QStringLiteral("/x"));
    EXPECT_EQ(path->text(), kLong + QStringLiteral("/x"));
    EXPECT_EQ(path->toolTip(), kLong + QStringLiteral("/x"));
    // Leaving the field brings it back to the path's beginning.
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(path->cursorPosition(), 0);
    EXPECT_NE(path->ShownText(), path->text());
}

} // namespace
