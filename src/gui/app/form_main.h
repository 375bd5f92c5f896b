// The main window.
#pragma once

#include <QMainWindow>

class TFormMain final : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFormMain(QWidget *parent = nullptr);
};
