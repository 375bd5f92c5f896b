// The standard message boxes and save dialog, offscreen: a question opens above the stay-on-top window
// that caused it, a typed name gets the type's extension before the overwrite question, and a page that
// no browser can open is named in a message.
#include "gui/conversion/ui_services.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Runs `check` on the next modal window once it is shown (each turn of the event loop until then).
void whenModalShown(std::function<void(QWidget *)> check, int triesLeft = 2000)
{
    QTimer::singleShot(5, qApp, [check = std::move(check), triesLeft]() mutable {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && modal->windowHandle() && modal->windowHandle()->isExposed()) {
            check(modal);
            return;
        }
        if (triesLeft > 0)
            whenModalShown(std::move(check), triesLeft - 1);
    });
}

struct TNoBrowser final : TUiServices {
    QStringList warnings;
    QList<QWidget *> owners;
    void warning(QWidget *parent, const QString &text) override
    {
        owners << parent;
        warnings << text;
    }
    bool openUrl(const QUrl &) override { return false; }
};

} // namespace

class TestUiServices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void questionOpensAboveItsStayOnTopOwner()
    {
        QWidget owner(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
        owner.resize(400, 300);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        bool checked = false;
        whenModalShown([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), u"Halvex"_s);
            QCOMPARE(box->parentWidget(), &owner);
            // Transient for the owner and on top itself: a window manager keeps it above the owner.
            QCOMPARE(box->windowHandle()->transientParent(), owner.windowHandle());
            QVERIFY(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            QVERIFY(box->isModal());
            QVERIFY(box->findChild<QLabel *>(u"qt_msgbox_label"_s)->textInteractionFlags() & Qt::TextSelectableByMouse);
            checked = true;
            box->button(QMessageBox::No)->click();
        });
        QVERIFY(!TUiServices::standard().question(&owner, u"Delete the partial file?"_s));
        QVERIFY(checked);
    }

    // A name typed without an extension gets the chosen type's before the dialog checks for an existing
    // file, so that the existing file is not replaced unasked.
    void saveDialogAddsTheExtensionBeforeAsking()
    {
        QTemporaryDir dir;
        QFile existing(dir.filePath(u"report.txt"_s));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        QWidget owner;
        owner.show();
        bool asked = false;
        whenModalShown([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->defaultSuffix(), u"txt"_s);
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->setText(u"report"_s);
            whenModalShown([&](QWidget *question) {
                auto *box = qobject_cast<QMessageBox *>(question);
                QVERIFY(box);
                QVERIFY2(box->text().contains(u"report.txt"_s), qPrintable(box->text()));
                asked = true;
                box->button(QMessageBox::Yes)->click();
            });
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        const QString chosen =
            TUiServices::standard().saveFileName(&owner, dir.path(), u"movie.mkv_info.txt"_s, u"Text files (*.txt)"_s);
        QVERIFY(asked);
        QCOMPARE(chosen, dir.filePath(u"report.txt"_s));
    }

    void pageWithoutBrowserIsNamed()
    {
        TNoBrowser services;
        QWidget owner;
        OpenWebPage(&owner, QUrl(u"https://www.halvex.app/products/halvex/"_s), services);
        QCOMPARE(services.warnings.size(), 1);
        QCOMPARE(services.owners.first(), &owner);
        QVERIFY(services.warnings.first().contains(u"https://www.halvex.app/products/halvex/"_s));
    }
};

QTEST_MAIN(TestUiServices)
#include "tst_ui_services.moc"
