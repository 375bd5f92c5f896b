// The main window's actions by name: their keys, captions, menus and enabling, in one place that the
// window's parts and the conversion side ask instead of reaching into the window.
#pragma once

#include "core/localization/app_strings.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <initializer_list>

class QAction;
class QMenu;
class QWidget;

class TActionRegistry final : public QObject
{
    Q_OBJECT
public:
    // The actions' keys work anywhere in `window` while its menus are closed.
    explicit TActionRegistry(QWidget *window);

    // Every action the window offers, each with its objectName and its key.
    void createStandardActions();
    QAction *add(const QString &name, const QKeySequence &key = {});
    // An action made elsewhere (with its objectName set) joins the list: it is enabled and disabled with
    // the others.
    void insert(QAction *action);
    // `action` stands after `leader` in every menu that holds `leader`, and is enabled as `leader` is.
    void addFollower(QAction *action, const QString &leader);

    QAction *action(const QString &name) const { return m_actions.value(name); }
    QList<QAction *> all() const { return m_actions.values(); }
    void setEnabled(const QString &name, bool on);
    void setAllEnabled(bool on);

    // A menu of actions by name; an empty name (or nullptr) is a separator.
    QMenu *menu(QWidget *parent, const QString &objectName, std::initializer_list<const char16_t *> names) const;
    void fillMenu(QMenu *menu, std::initializer_list<const char16_t *> names) const;

    // The captions (and hints) of the current language.
    void setLang(const TAppStrings &strings);

private:
    QWidget *m_window;
    QHash<QString, QAction *> m_actions;
};
