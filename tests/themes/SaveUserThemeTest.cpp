// The Save Theme dialog, offscreen: typing a name, names it refuses, its texts.
#include "config/themes/CSaveUserTheme.h"
#include "platform/KzMessageBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(SaveUserThemeTest, TextsAndLimit)
{
    CSaveUserTheme dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save Theme"));
    EXPECT_TRUE(dialog.m_strThemeName.isEmpty());
    QStringList labels;
    for (const QLabel* l : dialog.findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Save Theme As:")));
    QStringList buttons;
    for (const QPushButton* b : dialog.findChildren<QPushButton*>())
        buttons << b->text();
    // There must be exactly two push buttons, in this order.
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")}));
    EXPECT_EQ(dialog.NameEdit()->objectName(), QStringLiteral("1035"));

    dialog.show();
    // Thirty characters are typed and only the first 25 remain, so the edit caps a name at 25
    // characters.
    QTest::keyClicks(dialog.NameEdit(), QStringLiteral("abcdefghijklmnopqrstuvwxyz0123"));
    EXPECT_EQ(dialog.NameEdit()->text(), QStringLiteral("abcdefghijklmnopqrstuvwxy"));
}

TEST(SaveUserThemeTest, GoodNameEndsTheDialog)
{
    // Catches any message box the dialog shows, so the test can assert that none appeared.
    kz::MessageBoxRecorder boxes;
    CSaveUserTheme dialog;
    dialog.show();
    QTest::keyClicks(dialog.NameEdit(), QStringLiteral("Desk 2 Layout"));
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    // Clicking OK with an allowed name, spaces and digits included, accepts the dialog.
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.m_strThemeName, QStringLiteral("Desk 2 Layout"));
    EXPECT_TRUE(boxes.texts().empty());
}

TEST(SaveUserThemeTest, ForbiddenCharactersKeepTheDialogOpen)
{
    // Each bad name gets a fresh dialog and a fresh recorder, so exactly one box is expected for
    // each name.
    for (const char* bad : {"a/b", "x:y", "p|q", "back\\slash", "star*", "why?", "\"q\"", "<", ">"}) {
        kz::MessageBoxRecorder boxes;
        CSaveUserTheme dialog;
        dialog.show();
        QTest::keyClicks(dialog.NameEdit(), QString::fromLatin1(bad));
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible()) << bad;
        EXPECT_TRUE(dialog.m_strThemeName.isEmpty()) << bad;
        const auto recorded = boxes.boxes();
        ASSERT_EQ(recorded.size(), 1u) << bad;
        EXPECT_EQ(recorded[0].text, QStringLiteral("Theme Name cannot contain \\/:*?\"<>|"));
        EXPECT_EQ(recorded[0].caption, QStringLiteral("Theme Name"));
        // Masking with 0xF0 keeps only the icon bits of the box style, so other style flags do not
        // affect the check.
        EXPECT_EQ(recorded[0].style & 0xF0u, MB_ICONHAND);
    }
}

TEST(SaveUserThemeTest, CancelLeavesTheNameEmpty)
{
    CSaveUserTheme dialog;
    dialog.show();
    QTest::keyClicks(dialog.NameEdit(), QStringLiteral("Anything"));
    // Escape rejects the dialog, and the typed text must not reach the stored name.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_TRUE(dialog.m_strThemeName.isEmpty());
}
