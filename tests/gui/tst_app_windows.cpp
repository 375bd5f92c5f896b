// The program's windows wired together: each main-window action reaches its window.
#include "gui/app/app_windows.h"
#include "gui/media/form_file_info.h"
#include "gui/windows/form_about.h"
#include "gui/windows/form_options.h"
#include "support/test_media.h"

#include <QAction>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAppWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void actionsShowTheirWindows()
    {
        QTemporaryDir tmp;
        const QString clip = tmp.path() + u"/clip.mkv"_s;
        QVERIFY(testsupport::makeMedia(clip));
        TFormMainOptions o;
        o.AppDir = tmp.path();
        o.Arguments = {clip};
        o.SaveOnClose = false;
        TAppWindows windows(o);
        TFormMain &w = windows.main();
        w.show();
        QCOMPARE(w.fileListModel()->rowCount(), 1);

        w.action(u"actShowOptions"_s)->trigger();
        auto *options = w.findChild<TFormOptions *>();
        QVERIFY(options && options->isVisible());
        w.action(u"actAbout"_s)->trigger();
        auto *about = w.findChild<TFormAbout *>();
        QVERIFY(about && about->isVisible());

        // The file information window opens on the first row when nothing is selected.
        auto *info = w.findChild<TFormFileInfo *>();
        QVERIFY(info);
        QSignalSpy filled(info, &TFormFileInfo::filled);
        w.action(u"actShowHideFileInfo"_s)->trigger();
        QVERIFY(info->isVisible());
        QVERIFY(filled.wait(20000));
        QCOMPARE(info->fileName(), clip);

        // Every secondary window stays on top whatever the main window does.
        w.action(u"actStayOnTop"_s)->trigger();
        w.action(u"actStayOnTop"_s)->trigger();
        QVERIFY(options->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(info->windowFlags() & Qt::WindowStaysOnTopHint);
        w.close();
    }
};

QTEST_MAIN(TestAppWindows)
#include "tst_app_windows.moc"
