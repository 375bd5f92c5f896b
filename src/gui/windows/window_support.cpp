#include "gui/windows/window_support.h"

#include <QAction>
#include <QDialog>
#include <QFontDatabase>
#include <QPushButton>

void bindButtonToAction(QPushButton *button, QAction *action)
{
    auto sync = [button, action] {
        button->setText(action->text());
        button->setToolTip(action->toolTip());
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    };
    sync();
    QObject::connect(action, &QAction::changed, button, sync);
    QObject::connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
}

QFont monospaceFont(const TAppParams &params)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!params.MonospaceFont.Name.isEmpty())
        f.setFamily(params.MonospaceFont.Name);
    if (params.MonospaceFont.Size > 0)
        f.setPointSize(params.MonospaceFont.Size);
    f.setStyleHint(QFont::Monospace);
    return f;
}

void prepareAuxWindow(QDialog *window)
{
    window->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}
