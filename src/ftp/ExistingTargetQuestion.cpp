#include "ftp/ExistingTargetQuestion.h"

#include "ftp/core/TransferTexts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString sizeOrUnknown(qint64 bytes)
{
    return bytes >= 0 ? TransferTexts::size(bytes) : QStringLiteral("size not known");
}

QString existingText(const ExistingTarget& target, TransferDirection direction, bool resumeOffered)
{
    const QString where = direction == TransferDirection::ToPc ? QStringLiteral("PC") : QStringLiteral("Xbox");
    QString text = QStringLiteral("\"%1\" is on the %2 already.\nThere: %3. The copy: %4.")
                       .arg(target.shownPath, where, sizeOrUnknown(target.targetSize), sizeOrUnknown(target.sourceSize));
    if (resumeOffered)
        text += QStringLiteral("\nResume copies only the missing %1.")
                    .arg(TransferTexts::size(target.sourceSize - target.targetSize));
    return text;
}

} // namespace

ExistingTargetQuestion::ExistingTargetQuestion(const ExistingTarget& target, TransferDirection direction,
                                               bool resumeOffered, QWidget* parent)
    : ExistingTargetQuestion(existingText(target, direction, resumeOffered), resumeOffered, parent)
{
}

ExistingTargetQuestion* ExistingTargetQuestion::resumeRefused(const ExistingTarget& target, QWidget* parent)
{
    return new ExistingTargetQuestion(
        QStringLiteral("The Xbox cannot resume \"%1\": it does not take a copy in parts.\nOverwrite it with the whole copy instead?")
            .arg(target.shownPath),
        false, parent);
}

ExistingTargetQuestion::ExistingTargetQuestion(const QString& question, bool resumeOffered, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ExistingTarget"));
    setWindowTitle(QStringLiteral("Vimbra Remote"));
    setWindowModality(Qt::WindowModal);

    m_question = new QLabel(question, this);
    m_question->setObjectName(QStringLiteral("LblQuestion"));
    m_question->setWordWrap(true);
    m_question->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setAccessibleName(question.section(QLatin1Char('\n'), 0, 0));
    setAccessibleDescription(question);

    // Created in reading order, which is the order a screen reader goes through them.
    m_forTheRest = new QCheckBox(QStringLiteral("&Do the same for the rest"), this);
    m_forTheRest->setObjectName(QStringLiteral("chkForTheRest"));
    m_overwrite = new QPushButton(QStringLiteral("&Overwrite"), this);
    m_overwrite->setObjectName(QStringLiteral("cmdOverwrite"));
    m_resume = new QPushButton(QStringLiteral("&Resume"), this);
    m_resume->setObjectName(QStringLiteral("cmdResume"));
    m_resume->setVisible(resumeOffered);
    m_skip = new QPushButton(QStringLiteral("&Skip"), this);
    m_skip->setObjectName(QStringLiteral("cmdSkip"));
    // Enter always takes the answer that loses nothing, whichever button has the focus;
    // Space takes the focused one.
    for (QPushButton* button : {m_overwrite, m_resume, m_skip})
        button->setAutoDefault(false);
    QPushButton* safest = resumeOffered ? m_resume : m_skip;
    safest->setDefault(true);
    connect(m_overwrite, &QPushButton::clicked, this, [this] { answer(ExistingAnswer::Overwrite); });
    connect(m_resume, &QPushButton::clicked, this, [this] { answer(ExistingAnswer::Resume); });
    connect(m_skip, &QPushButton::clicked, this, [this] { answer(ExistingAnswer::Skip); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_question);
    layout->addWidget(m_forTheRest);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_overwrite);
    buttons->addWidget(m_resume);
    buttons->addWidget(m_skip);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    setTabOrder(m_overwrite, m_resume);
    setTabOrder(m_resume, m_skip);
    setTabOrder(m_skip, m_forTheRest);
    safest->setFocus();
}

void ExistingTargetQuestion::answer(ExistingAnswer answer)
{
    m_answer = answer;
    accept();
}

TransferQuestions::Reply ExistingTargetQuestion::reply() const
{
    // Esc and the close box end the dialog without a button: Skip.
    return {result() == QDialog::Accepted ? m_answer : ExistingAnswer::Skip, m_forTheRest->isChecked()};
}

QString ExistingTargetQuestion::questionText() const
{
    return m_question->text();
}
