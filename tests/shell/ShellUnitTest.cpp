// The command line, the single instance, the shared dialogs and the frame
// contract's own rules.
#include "shell/AutoStart.h"
#include "shell/CloseForm.h"
#include "shell/StartArgs.h"
#include "shell/SingleInstance.h"
#include "shell/dialogs/QxDialogs.h"
#include "shell/forms/AboutForm.h"
#include "shell/frames/PageFactory.h"
#include "shell/frames/QxFonts.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The first argument is always the program and is skipped, so the last case yields nothing. The
// start keyword must match exactly. An account argument needs the exact lowercase prefix plus at
// least one more character. The last account argument wins, and an environment value in account
// form overrides all arguments.
TEST(StartArgs, VelupStartAndTheAccountArgument)
{
    struct Case { QStringList args; QString env; bool start; QString account; };
    const Case cases[] = {
        {{"Quillon"}, {}, false, {}},
        {{"Quillon", "VelupStart"}, {}, true, {}},
        {{"Quillon", "velupstart"}, {}, false, {}},                         // case-sensitive
        {{"Quillon", "account:u"}, {}, false, "account:u"},                 // 7 + 2 characters
        {{"Quillon", "VelupStart", "account:"}, {}, true, {}},              // 7 + 1: too short
        {{"Quillon", "VelupStart", "account:a:b", "x", "account:c:d"}, {}, true, "account:c:d"},   // the last
        {{"Quillon", "VelupStart", "Account:a:b"}, {}, true, {}},
        {{"Quillon", "VelupStart", "account:a:b"}, "account:e:f", true, "account:e:f"},   // environment first
        {{"Quillon", "VelupStart"}, "garbage", true, {}},
        {{"account:a:b"}, {}, false, {}},                                   // argv[0] is the program
    };
    for (const Case& c : cases) {
        const TStartArgs a = ParseStartArgs(c.args, c.env);
        EXPECT_EQ(a.mbVelupStart, c.start) << c.args.join(' ').toStdString();
        EXPECT_EQ(a.mstrAccount, c.account) << c.args.join(' ').toStdString();
    }
}

TEST(SingleInstance, ASecondStartRaisesTheFirst)
{
    // The process id makes the name unique, keeping parallel test runs apart.
    const QString name = QStringLiteral("QuillonTest_%1").arg(QCoreApplication::applicationPid());
    TSingleInstance first(name);
    ASSERT_TRUE(first.mAcquire());
    int raised = 0;
    QObject::connect(&first, &TSingleInstance::raiseRequested, [&] { ++raised; });
    TSingleInstance second(name);
    // The second acquire fails and asks the holder to come forward. The holder's signal arrives
    // asynchronously, so events are pumped for up to three seconds.
    EXPECT_FALSE(second.mAcquire());
    QDeadlineTimer d(3000);
    while (!raised && !d.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(raised, 1);
}

TEST(QuillonProgram, EndsAtOnceWithoutVelupStartAndASecondStartEnds)
{
    QTemporaryDir dir;
    QProcess p;
    // Without the start keyword the program must end at once with exit code 0 and print a hint on
    // standard error. The account argument alone does not start it.
    p.setProgram(QStringLiteral(QUILLON_PATH));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen drawing and a private configuration folder keep the runs headless and away from
    // the user's settings.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    // The instance socket lives in the temporary folder: a private one keeps
    // the test apart from a terminal the user runs.
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    p.setProcessEnvironment(env);
    p.setArguments({QStringLiteral("account:a:b")});
    p.start();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardError().contains("started by its launcher: run ./run.sh"));

    // A terminal runs (no server is reachable: it waits in its login window).
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(QUILLON_PATH), {QStringLiteral("VelupStart")});
    ASSERT_TRUE(first.waitForStarted(5000));
    // It holds the instance once its socket (in its temporary folder) answers.
    const QString socket = dir.filePath(QStringLiteral("Quillon_1024-%1").arg(::getuid()));
    QDeadlineTimer holds(15000);
    bool held = false;
    // Polls roughly every 150 ms for up to 15 s and stops early if the process has ended.
    while (!held && !holds.hasExpired() && first.state() == QProcess::Running) {
        QLocalSocket probe;
        probe.connectToServer(socket);
        held = probe.waitForConnected(100);
        // A short wait that also notices if the process ends between probes.
        if (!held) first.waitForFinished(50);
    }
    ASSERT_TRUE(held) << "the first terminal never listened on " << socket.toStdString();
    ASSERT_EQ(first.state(), QProcess::Running);
    QProcess second;
    second.setProcessEnvironment(env);
    // A second start while the first holds the instance must end by itself with code 0. The first
    // must still be running afterwards.
    second.start(QStringLiteral(QUILLON_PATH), {QStringLiteral("VelupStart")});
    EXPECT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    // Killed outright: a normal end would save into the shared program folder.
    first.kill();
    first.waitForFinished(5000);
}

// The build writes the version file of the program folder with the
// project's version, where the about box reads it.
TEST(QuillonProgram, TheProgramFolderHoldsTheProjectVersion)
{
    // Takes the four version numbers from the project line of the build file.
    QFile cmake(QStringLiteral(VELMORA_DIST_FILES_DIR "/../CMakeLists.txt"));
    ASSERT_TRUE(cmake.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(R"re(project\(Velmora VERSION (\d+)\.(\d+)\.(\d+)\.(\d+))re"))
            .match(QString::fromUtf8(cmake.readAll()));
    ASSERT_TRUE(m.hasMatch());
    const QString path = QFileInfo(QStringLiteral(QUILLON_PATH)).dir().filePath(QStringLiteral("CFG/evh.dat"));
    // The file beside the executable must be exactly 100 bytes and read without error. It must
    // format as "v" plus the four numbers joined by dots.
    EXPECT_EQ(QFileInfo(path).size(), 100);
    const TEvhVersion v = TAboutForm::ReadVersion(path);
    ASSERT_TRUE(v.ok) << v.error.toStdString();
    EXPECT_EQ(TAboutForm::VersionText(v.version),
              QStringLiteral("v%1.%2.%3.%4").arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4)));
}

TEST(QxDialogs, YesNoEscapeIsCancelAndStaysInTheDialog)
{
    // Counts every Escape that reaches the owner, to prove the dialog does not pass it on.
    struct Owner : QWidget {
        int escapes = 0;
        void keyPressEvent(QKeyEvent* e) override { escapes += e->key() == Qt::Key_Escape; }
    } owner;
    owner.show();
    TQxYesNoDialogForm dlg(&owner, QStringLiteral("删除吗？"), QStringLiteral("提示"));
    // The timer is set before exec, so the key arrives inside the dialog's own event loop. The
    // same pattern is used in the tests below.
    QTimer::singleShot(50, &dlg, [&] { QTest::keyClick(&dlg, Qt::Key_Escape); });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_EQ(owner.escapes, 0);
    EXPECT_EQ(dlg.lblCaption->text(), QStringLiteral("提示"));

    TQxYesNoDialogForm yes(&owner, QStringLiteral("删除吗？"), QStringLiteral("提示"));
    QTimer::singleShot(50, &yes, [&] { QTest::keyClick(&yes, Qt::Key_Return); });
    EXPECT_EQ(yes.exec(), QDialog::Accepted);
    // Return accepts the dialog, which keeps a fixed 270 by 150 size.
    EXPECT_EQ(yes.size(), QSize(270, 150));
}

TEST(QxDialogs, HintCloseButtonIsNotOkAndConfirmIs)
{
    TQxHintDialogForm a(nullptr, QStringLiteral("账号不能为空。"), QStringLiteral("提示"));
    QTimer::singleShot(50, &a, [&] { a.btnClose->click(); });
    // The close button ends the dialog without acceptance. Only the confirm label accepts.
    EXPECT_NE(a.exec(), QDialog::Accepted);
    TQxHintDialogForm b(nullptr, QStringLiteral("账号不能为空。"), QStringLiteral("提示"));
    QTimer::singleShot(50, &b, [&] { b.lblConfirm->click(); });
    EXPECT_EQ(b.exec(), QDialog::Accepted);
    EXPECT_EQ(b.lblHint->text(), QStringLiteral("账号不能为空。"));
    EXPECT_EQ(b.size(), QSize(355, 167));
}

TEST(QxDialogs, DraggingTheTitleLabelMovesTheDialogLikeTheStrip)
{
    // Runs once for the top strip and once for its caption label. Both must drag the dialog.
    for (int onLabel = 0; onLabel < 2; ++onLabel) {
        TQxBaseDialogForm dlg(nullptr, QStringLiteral("标题"));
        dlg.show();
        dlg.move(100, 100);
        QWidget* grip = onLabel ? static_cast<QWidget*>(dlg.lblCaption) : dlg.pnlTop;
        const QPoint start = grip->mapToGlobal(QPoint(3, 3));
        // Events are sent straight to the grip, so no real pointer is needed. Press at (3, 3) and
        // a global move of (40, 20) must shift the dialog from (100, 100) to (140, 120).
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(start), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(grip, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(43, 23), QPointF(start + QPoint(40, 20)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(grip, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(43, 23), QPointF(start + QPoint(40, 20)), Qt::LeftButton, {}, {});
        QApplication::sendEvent(grip, &release);
        EXPECT_EQ(dlg.pos(), QPoint(140, 120)) << (onLabel ? "label" : "strip");
        // Pressing on the content area does nothing.
        QMouseEvent p2(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(dlg.pnlCenter->mapToGlobal(QPoint(5, 5))),
                       Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(dlg.pnlCenter, &p2);
        EXPECT_EQ(dlg.pos(), QPoint(140, 120));
    }
}

TEST(QxDialogs, HintBoxGoesThroughTheSink)
{
    QStringList got;
    // The sink takes the place of the real boxes. It records title and text, and its return value
    // becomes AskYesNo's answer.
    qxdlg::SetMessageSink([&](const QString& t, const QString& s, bool q) {
        got.append(t + QLatin1Char('|') + s);
        return q;
    });
    qxdlg::ShowHint(nullptr, QStringLiteral("密码不能为空。"));
    EXPECT_TRUE(qxdlg::AskYesNo(nullptr, QStringLiteral("退出吗？")));
    // Cleared before the checks so no later call reaches a lambda that refers to this test's local
    // list.
    qxdlg::SetMessageSink({});
    EXPECT_EQ(got, (QStringList{QStringLiteral("提示|密码不能为空。"), QStringLiteral("提示|退出吗？")}));
}

TEST(Frames, IdsAreConsecutiveAndDefaultsSet)
{
    // Each frame made takes the next id, so two in a row differ by one.
    TQxBaseFrame* a = TQxBaseFrame::mMake<TQxBaseFrame>(nullptr);
    TQxBaseFrame* b = TQxBaseFrame::mMake<TQxBaseFrame>(nullptr);
    EXPECT_EQ(b->miID, a->miID + 1);
    EXPECT_EQ(b->miSetIndex, -1);
    EXPECT_EQ(b->meBaseType, cbtStock);
    EXPECT_EQ(b->meListFieldsType, lftStock);
    // Reports whether the value is in the given list: 2 is in {0, 2}, 1 is not.
    EXPECT_TRUE(TQxBaseFrame::mIsExistInInitalExt(2, {0, 2}));
    EXPECT_FALSE(TQxBaseFrame::mIsExistInInitalExt(1, {0, 2}));
    EXPECT_EQ(TQxBaseFrame::mStopDataCommands(), (QList<uint16_t>{33008, 33009, 33019}));
    TQxBaseFrame::mFree(a);
    TQxBaseFrame::mFree(b);
}

TEST(Fonts, WindowsFacesMapToTheChineseFace)
{
    // Chinese system face names, including a lowercase Latin spelling, map to one CJK face. Other
    // names pass unchanged.
    EXPECT_EQ(qxfont::face(QStringLiteral("宋体")), QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(qxfont::face(QStringLiteral("微软雅黑")), QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(qxfont::face(QStringLiteral("simsun")), QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(qxfont::face(QStringLiteral("Arial")), QStringLiteral("Arial"));
    // At 192 dpi shared sizes are scaled by 96 / 192. Scaling back at 96 restores the unscaled
    // sizes.
    qxfont::scaleSharedSizes(192);
    EXPECT_EQ(qxfont::sharedSize(0), 6);
    EXPECT_EQ(qxfont::sharedSize(3), 5);   // 9 * 96 / 192 = 4.5, rounded
    qxfont::scaleSharedSizes(96);
    EXPECT_EQ(qxfont::sharedSize(1), 11);
}

TEST(AutoStart, EntryRunsTheLauncherWithDelayer)
{
    QTemporaryDir home;
    // Redirecting the configuration home puts the entry in a temporary folder instead of the
    // user's.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    EXPECT_FALSE(autostart::IsEnabled());
    QString err;
    ASSERT_TRUE(autostart::SetEnabled(true, QStringLiteral("/opt/vel mora"), &err)) << err.toStdString();
    EXPECT_TRUE(autostart::IsEnabled());
    QFile f(autostart::EntryPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The folder name has a space, so the launcher path is quoted in the Exec line, with the
    // /Delayer argument after it.
    EXPECT_TRUE(f.readAll().contains("Exec=\"/opt/vel mora/Velup\" /Delayer\n"));
    ASSERT_TRUE(autostart::SetEnabled(false, QStringLiteral("/opt/vel mora"), &err));
    EXPECT_FALSE(autostart::IsEnabled());
    // Unset so later tests use the normal configuration home.
    qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace

namespace {

TEST(CloseForm, ButtonsGiveTheirChoices)
{
    struct Case { const char* button; int choice; };
    // Each button is found by its text and clicked once the form's loop runs. The form must report
    // that button's choice.
    for (const Case& c : {Case{"退出", TCloseForm::crExit}, Case{"重新登录", TCloseForm::crRelogin},
                          Case{"取消", TCloseForm::crCancel}}) {
        TCloseForm f(nullptr, QStringLiteral("/nonexistent/"));
        QPushButton* target = nullptr;
        for (QPushButton* b : f.findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(c.button)) target = b;
        ASSERT_NE(target, nullptr) << c.button;
        QTimer::singleShot(20, &f, [target] { target->click(); });
        f.exec();
        EXPECT_EQ(f.mChoice(), c.choice) << c.button;
    }
    TCloseForm f(nullptr, QStringLiteral("/nonexistent/"));
    // The window's close button counts as cancel.
    QTimer::singleShot(20, &f, [&f] { f.btnClose->click(); });
    f.exec();
    EXPECT_EQ(f.mChoice(), TCloseForm::crCancel);
}

}  // namespace

namespace {

TEST(CloseForm, AnswerParsingImageKindsAndClickAddress)
{
    QList<closepic::TCloseAd> ads;
    // Only a JSON array is accepted, and an empty array gives no entries. An object or text that
    // is not JSON fails.
    EXPECT_FALSE(closepic::ParseCloseAds("{}", ads));
    EXPECT_FALSE(closepic::ParseCloseAds("not json", ads));
    ASSERT_TRUE(closepic::ParseCloseAds("[]", ads));
    EXPECT_TRUE(ads.isEmpty());
    ASSERT_TRUE(closepic::ParseCloseAds(R"([{"ImageUrl":"http://h/a.png","Url":"http://h/x"},{"Url":"u"}])", ads));
    ASSERT_EQ(ads.size(), 2);
    EXPECT_EQ(ads[0].strImageUrl, QStringLiteral("http://h/a.png"));
    // A missing ImageUrl leaves the field empty rather than failing the parse.
    EXPECT_TRUE(ads[1].strImageUrl.isEmpty());

    // The image kind comes from the leading bytes. Unrecognised bytes give an empty kind.
    EXPECT_EQ(closepic::ImageKind(QByteArray("BM..")), QStringLiteral("bmp"));
    EXPECT_EQ(closepic::ImageKind(QByteArray("\xFF\xD8", 2)), QStringLiteral("jpg"));
    EXPECT_EQ(closepic::ImageKind(QByteArray("GIF8")), QStringLiteral("gif"));
    EXPECT_EQ(closepic::ImageKind(QByteArray("\x89PNG")), QStringLiteral("png"));
    EXPECT_EQ(closepic::ImageKind(QByteArray("II*")), QStringLiteral("tiff"));
    EXPECT_TRUE(closepic::ImageKind(QByteArray("x")).isEmpty());

    TCloseForm f(nullptr, QStringLiteral("/nonexistent/"));
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    ASSERT_TRUE(img.save(&b, "PNG"));
    // A click address of "null" shows the picture without making it clickable, so the cursor stays
    // an arrow.
    EXPECT_TRUE(f.mShowImage(png, QStringLiteral("null")));
    EXPECT_EQ(f.imgPicture->cursor().shape(), Qt::ArrowCursor);   // "null": no click address
    EXPECT_TRUE(f.mShowImage(png, QStringLiteral("http://h/x")));
    EXPECT_EQ(f.imgPicture->cursor().shape(), Qt::PointingHandCursor);
    // Bytes that fail to decode return false and drop the click address, so the cursor is an arrow
    // again.
    EXPECT_FALSE(f.mShowImage(QByteArray("\x89PNG garbage"), QStringLiteral("http://h/x")));
    EXPECT_EQ(f.imgPicture->cursor().shape(), Qt::ArrowCursor);   // failed: default picture, no address

    ASSERT_TRUE(f.mShowImage(png, QStringLiteral("http://h/x")));
    // Releasing the left button over a clickable picture closes the form as cancel and keeps the
    // address for the caller.
    QTimer::singleShot(20, &f, [&f] {
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, {}, {});
        QApplication::sendEvent(f.imgPicture, &up);
    });
    f.exec();
    EXPECT_EQ(f.mChoice(), TCloseForm::crCancel);
    EXPECT_EQ(f.mClickedUrl(), QStringLiteral("http://h/x"));
}

}  // namespace
