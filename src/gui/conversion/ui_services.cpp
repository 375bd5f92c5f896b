#include "gui/conversion/ui_services.h"

#include "core/localization/app_strings.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The extension of a filter's first pattern ("Text files (*.txt *.TXT)" gives "txt"); empty for "*.*".
QString FilterSuffix(const QString &filter)
{
    static const QRegularExpression pattern(u"\\*\\.([^\\s;*()]+)"_s);
    const QRegularExpressionMatch m = pattern.match(filter);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

QMessageBox::StandardButton ShowBox(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                    QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, u"Halvex"_s, text, buttons, parent);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard); // to copy from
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
    QFileDialog dialog(parent, QString(), start, filter);
    dialog.setObjectName(u"dlgSave"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog adds the extension of the chosen type to a name typed without one, before it asks
    // whether an existing file may be replaced: a suffix added afterwards would replace it unasked.
    dialog.setDefaultSuffix(FilterSuffix(filter.section(u";;"_s, 0, 0)));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString &chosen) { dialog.setDefaultSuffix(FilterSuffix(chosen)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().first();
}

bool TUiServices::powerOff()
{
    // logind decides whether this user may power off; a refusal ends the command with an error.
    return QProcess::startDetached(u"systemctl"_s, {u"poweroff"_s});
}

bool TUiServices::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

void OpenWebPage(QWidget *owner, const QUrl &url, TUiServices &services, const QString &noBrowser)
{
    if (!services.openUrl(url))
        services.warning(
            owner, FormatLangStr(noBrowser.isEmpty() ? TAppStrings().Main.NoWebBrowser : noBrowser, url.toString()));
}

TUiServices &TUiServices::standard()
{
    static TUiServices services;
    return services;
}
