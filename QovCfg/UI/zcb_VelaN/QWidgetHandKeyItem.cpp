/*
 * Draws one key tile from two buttons, the number and the text beside it, and turns a click on
 * either into one sigClick. The number shown on the first button is the tile's sole record of
 * which key it is: setIndex writes it and clicked reads it back. setText wraps long lines before
 * showing them.
 */
#include "QWidgetHandKeyItem.h"

#include <QGridLayout>
#include <QPushButton>
#include <QStringList>

namespace {
const int kLineLength = 27;
}

// The form, built in code.
struct Ui_QWidgetHandKeyItem
{
    QGridLayout* gridLayout;
    QPushButton* pushButtonKey;
    QPushButton* pbLabelKey;

    void setupUi(QWidget* form)
    {
        form->setObjectName(QStringLiteral("QWidgetHandKeyItem"));
        form->setWindowTitle(QStringLiteral("Form"));
        form->resize(250, 115);
        form->setMaximumWidth(250);
        gridLayout = new QGridLayout(form);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        // Tight, so that six columns of defined keys fit a 1366 px screen.
        gridLayout->setContentsMargins(2, 2, 2, 2);
        gridLayout->setSpacing(3);
        pushButtonKey = new QPushButton(QStringLiteral("1"), form);
        pushButtonKey->setObjectName(QStringLiteral("pushButtonKey"));
        pushButtonKey->setMaximumWidth(32);
        pushButtonKey->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        pbLabelKey = new QPushButton(QStringLiteral("Text"), form);
        pbLabelKey->setObjectName(QStringLiteral("pbLabelKey"));
        pbLabelKey->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        pbLabelKey->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);\nborder-radius:2px;"));
        QFont small = pbLabelKey->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        pbLabelKey->setFont(small);
        gridLayout->addWidget(pushButtonKey, 0, 0);
        gridLayout->addWidget(pbLabelKey, 0, 1);
    }
};

QWidgetHandKeyItem::QWidgetHandKeyItem(QWidget* parent)
    : QWidget(parent), ui(new Ui_QWidgetHandKeyItem)
{
    ui->setupUi(this);
    init();
}

QWidgetHandKeyItem::~QWidgetHandKeyItem()
{
    delete ui;
}

void QWidgetHandKeyItem::init()
{
    // init runs in the constructor and is public; the unique connections keep a second call from
    // sending sigClick twice per click.
    connect(ui->pushButtonKey, &QPushButton::clicked, this, &QWidgetHandKeyItem::clicked, Qt::UniqueConnection);
    connect(ui->pbLabelKey, &QPushButton::clicked, this, &QWidgetHandKeyItem::clicked, Qt::UniqueConnection);
}

void QWidgetHandKeyItem::setIndex(const int& keyNo)
{
    ui->pushButtonKey->setText(QString::number(keyNo));
}

void QWidgetHandKeyItem::setText(const QString& text)
{
    // A line longer than a tile holds goes on on the next line.
    QStringList lines;
    // Each line is cut at most once: 30 characters give 27 and 3, 60 give 27 and 33. Breaks
    // already in the text stay, so a two-line text can take up four lines.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.size() <= kLineLength)
            lines << line;
        else
            lines << line.left(kLineLength) << line.mid(kLineLength);
    }
    ui->pbLabelKey->setText(lines.join(QLatin1Char('\n')));
}

QString QWidgetHandKeyItem::text() const
{
    // Returns the text with the breaks setText added, which can differ from what was passed in.
    return ui->pbLabelKey->text();
}

void QWidgetHandKeyItem::clicked()
{
    // Until setIndex is called the button still reads "1", so a click would report key 1.
    emit sigClick(ui->pushButtonKey->text().toInt());
}
