#include "ftp/CancelDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

void CancelDialog::closeEvent(QCloseEvent* event)
{
    if (event->spontaneous() && m_cancelButton) {
        m_cancelButton->click();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CancelDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_cancelButton) {
        m_cancelButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
