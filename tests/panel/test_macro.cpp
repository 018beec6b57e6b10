// The macro buttons: built from the configuration, placed in two columns, enabled by their
// caption; a click shows the macro in the status bar and asks the link to run its command.
#include "configfixture.h"

#include <QPushButton>

namespace {

class MacroButtons : public ConfigTest
{
protected:
    QPushButton *Button(int i) const
    {
        return ui->tabmacro->findChild<QPushButton *>(QStringLiteral("macro%1").arg(i));
    }
    void Show()
    {
        ui->tabInfo->setCurrentWidget(ui->tabmacro);
        QCoreApplication::processEvents();
    }
};

TEST_F(MacroButtons, WithoutAFileOnlyMacro3)
{
    w->LoadConfiguration();
    ui->insertva->resize(ui->insertva->width(), 30); // the layout's button height
    w->CreateMacroButtons();
    Show();
    const int tops[] = {16, 56, 96, 136, 176, 216};
    for (int i = 1; i <= 12; ++i) {
        SCOPED_TRACE(i);
        QPushButton *b = Button(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->parentWidget(), ui->tabmacro);
        EXPECT_EQ(b->geometry(), QRect(i % 2 ? 12 : 256, tops[(i - 1) / 2], 228, 30));
        EXPECT_EQ(Tag(b), i);
        EXPECT_EQ(b->isEnabled(), i == 3);
        EXPECT_TRUE(b->isVisible());
    }
    EXPECT_EQ(Button(3)->text(), "Read Identification");
    EXPECT_EQ(Button(3)->toolTip(), "*idn?\nResult will be shown in Status Bar...");
    EXPECT_EQ(Button(1)->toolTip(), "Send Command: \"\" to device.");

    // A click on a disabled button does nothing.
    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_EQ(comm->Count(CommRequest::RunMacro), 0);

    QTest::mouseClick(Button(3), Qt::LeftButton);
    EXPECT_EQ(Status(), " Running Macro Read Identification");
    EXPECT_EQ(MacroCmdText.get(), "*idn?");
    QCoreApplication::processEvents();
    ASSERT_EQ(comm->Count(CommRequest::RunMacro), 1);
    EXPECT_EQ(comm->Last(CommRequest::RunMacro)->arg, 0);
    // The reply comes back as ShowMacroReply.
    MacroReply = "OWON,SPE3103,24371986,FV:V5.2.0";
    Notify(MainNotify::ShowMacroReply, 1);
    EXPECT_EQ(Status(), " OWON,SPE3103,24371986,FV:V5.2.0");
}

TEST_F(MacroButtons, CaptionAndCommandFromTheFile)
{
    WriteConfig("[Macro]\n"
                "Caption1=Output &On\nCommand1=OUTP 1\n"
                "Caption2=Silent\nCommand2=\n"
                "Command3=*idn?\n"
                "Caption12=Two queries\nCommand12=MEAS:VOLT?;MEAS:CURR?\n"
                "Caption13=None\nCommand13=x\n");
    w->LoadConfiguration();
    w->CreateMacroButtons();
    Show();
    EXPECT_EQ(ui->tabmacro->findChildren<QPushButton *>().size(), 12);
    EXPECT_TRUE(Button(1)->isEnabled());
    EXPECT_EQ(Button(1)->toolTip(), "Send Command: \"OUTP 1\" to device.");
    EXPECT_TRUE(Button(2)->isEnabled()); // a caption with no command stays usable
    EXPECT_EQ(Button(2)->toolTip(), "Send Command: \"\" to device.");
    EXPECT_FALSE(Button(3)->isEnabled()); // a command with no caption cannot be clicked
    EXPECT_EQ(Button(12)->toolTip(),
              "MEAS:VOLT?;MEAS:CURR?\nResult will be shown in Status Bar...");

    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_EQ(Status(), " Running Macro Output &On");
    EXPECT_EQ(MacroCmdText.get(), "OUTP 1");
    QTest::mouseClick(Button(2), Qt::LeftButton);
    EXPECT_EQ(Status(), " Running Macro Silent");
    EXPECT_EQ(MacroCmdText.get(), "");
    QCoreApplication::processEvents();
    EXPECT_EQ(comm->Count(CommRequest::RunMacro), 2);

    // Anything but a macro button is no macro.
    w->MacroButtonClick(ui->insertva);
    w->MacroButtonClick(nullptr);
    SetTag(Button(2), 13);
    w->MacroButtonClick(Button(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(comm->Count(CommRequest::RunMacro), 2);
    EXPECT_EQ(Status(), " Running Macro Silent");
}

} // namespace
