#include "gui/conversion/ui_services.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

QMessageBox::StandardButton ShowBox(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                    QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, u"Halvex"_s, text, buttons, parent);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.raise();
    box.activateWindow();
    return QMessageBox::StandardButton(box.exec());
}

} // namespace

void TUiServices::warning(QWidget *parent, const QString &text)
{
    ShowBox(parent, QMessageBox::Warning, text, QMessageBox::Ok);
}

void TUiServices::error(QWidget *parent, const QString &text)
{
    ShowBox(parent, QMessageBox::Critical, text, QMessageBox::Ok);
}

bool TUiServices::question(QWidget *parent, const QString &text)
{
    return ShowBox(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString TUiServices::saveFileName(QWidget *parent, const QString &dir, const QString &proposedName,
                                  const QString &filter, QString *selectedFilter)
{
    const QString start = proposedName.isEmpty() ? dir : QDir(dir).filePath(proposedName);
    return QFileDialog::getSaveFileName(parent, QString(), start, filter, selectedFilter);
}

bool TUiServices::powerOff()
{
    // logind decides whether this user may power off; a refusal ends the command with an error.
    return QProcess::startDetached(u"systemctl"_s, {u"poweroff"_s});
}

TUiServices &TUiServices::standard()
{
    static TUiServices services;
    return services;
}
