/*
 * Checks a widget dialog shown over the program's window and returns its problems as lines of
 * text. shownTexts walks the dialog's visible child widgets and gathers every label, button, combo
 * box, header section and item-view column as a WidgetText, with where it is drawn and whether it
 * fits. widgetDialogFindings then checks the dialog's tone and placement, and each text's fit and
 * contrast in the captured frame. It also compares texts through a shared map, filled by a run
 * with view.turkish false and read by one with it true, so the English run has to come first for
 * that check to find anything.
 */
#include "widget_checks.h"

#include "page_checks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QTreeView>
#include <QWidget>

namespace kolix::test {

namespace {

// Enabled text needs 4.5:1 against what is behind it, disabled text only 3:1; widgetDialogFindings
// picks one by WidgetText::enabled.
constexpr double kBodyTextContrast = 4.5;
constexpr double kDisabledTextContrast = 3.0;
// A dialog opened over the window sits about its middle: within a tenth of the window's size
// of its centre.
constexpr qreal kCentreTolerance = 0.1;
// The part of a combo box at its right that its arrow takes.
constexpr int kComboArrowPx = 24;

// One text the dialog shows, with what is needed to judge its fit, contrast and language.
struct WidgetText
{
    QString path;
    QString text;
    QRect rect; // where the text is drawn, in the dialog's pixels
    // False where the text is wider than the room it has.
    bool fits = true;
    bool enabled = true;
    bool programText = true; // false where the user's files or Qt's lists are named
};

// Rich text is parsed to drop its tags; other text loses every '&', so "&Open" becomes "Open".
QString plain(const QString& text, Qt::TextFormat format)
{
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setHtml(text);
        return document.toPlainText().trimmed();
    }
    return QString(text).remove(u'&').trimmed();
}

// Names a widget by its place in the dialog, the same for every dialog built alike.
QString pathOf(const QWidget* widget, const QWidget* dialog)
{
    QStringList parts;
    // Walks up from the widget and stops at the dialog or a null parent, so the dialog itself is
    // never part of the path.
    for (const QWidget* it = widget; it && it != dialog; it = it->parentWidget()) {
        QString part = it->objectName();
        if (part.isEmpty()) {
            // An unnamed widget is named by its class and how many earlier direct siblings share
            // that class; the third unnamed QPushButton under one parent becomes "QPushButton[2]",
            // giving paths such as "buttons/QPushButton[2]".
            int index = 0;
            if (const QWidget* parent = it->parentWidget()) {
                const auto siblings = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
                for (const QWidget* sibling : siblings) {
                    if (sibling == it)
                        break;
                    if (sibling->metaObject() == it->metaObject())
                        ++index;
                }
            }
            part = QStringLiteral("%1[%2]")
                       .arg(QLatin1String(it->metaObject()->className()))
                       .arg(index);
        }
        parts.prepend(part);
    }
    return parts.join(u'/');
}

QRect rectIn(const QWidget* widget, const QWidget* dialog, const QRect& local)
{
    // Moves a rect given in the widget's own pixels by the widget's offset within the dialog.
    return local.translated(widget->mapTo(dialog, QPoint(0, 0)));
}

// The texts of a list or of a tree's column are whole when its widest row fits the column.
void addItemViewColumns(const QAbstractItemView* view, const QString& path,
                        QList<WidgetText>& texts)
{
    if (!view->model())
        return;
    const auto* tree = qobject_cast<const QTreeView*>(view);
    // Only a tree's columns are counted from the model; any other view is taken as one column as
    // wide as its viewport.
    const int columns = tree ? view->model()->columnCount(view->rootIndex()) : 1;
    for (int column = 0; column < columns; ++column) {
        if (tree && tree->isColumnHidden(column))
            continue;
        const int width = tree ? tree->columnWidth(column) : view->viewport()->width();
        const int needed = view->sizeHintForColumn(column);
        // A column with no measurable rows gives no text to judge.
        if (needed <= 0)
            continue;
        WidgetText shown;
        shown.path = QStringLiteral("%1[column %2]").arg(path).arg(column);
        // The column is named by its header title or, lacking one, by its first row.
        shown.text = view->model()->headerData(column, Qt::Horizontal).toString();
        if (shown.text.isEmpty())
            shown.text = view->model()->index(0, column, view->rootIndex()).data().toString();
        shown.fits = needed <= width;
        // Rows come from the model's data, so they are left out of the language check.
        shown.programText = false;
        texts << shown;
    }
}

QList<WidgetText> shownTexts(const QWidget* dialog)
{
    QList<WidgetText> texts;
    const auto widgets = dialog->findChildren<QWidget*>();
    for (const QWidget* w : widgets) {
        // Hidden and zero-sized widgets show nothing, so they are skipped.
        if (!w->isVisibleTo(dialog) || w->width() <= 0 || w->height() <= 0)
            continue;
        WidgetText shown;
        shown.path = pathOf(w, dialog);
        shown.enabled = w->isEnabled();
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            shown.text = plain(label->text(), label->textFormat());
            shown.rect = rectIn(w, dialog, label->contentsRect());
            // A word-wrapped label always counts as fitting; others get one pixel of slack, so a
            // 121 px text in a 120 px label still fits.
            shown.fits = label->wordWrap() || label->fontMetrics().horizontalAdvance(shown.text) <=
                                                  label->contentsRect().width() + 1;
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            shown.text = plain(button->text(), Qt::PlainText);
            // Inside the bevel: its edge would pass for text.
            shown.rect = rectIn(w, dialog, button->rect().adjusted(3, 3, -3, -3));
            // Only push buttons are measured against their size hint; check boxes and other
            // buttons always count as fitting.
            shown.fits = !qobject_cast<const QPushButton*>(w) ||
                         button->sizeHint().width() <= button->width();
        } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
            shown.text = combo->currentText().trimmed();
            // A folder path is the user's, not the program's.
            if (shown.text.startsWith(u'/'))
                continue;
            // The arrow's part is taken off the right, so a 200 px wide combo leaves a field of
            // 200 - 4 - 24 = 172 px.
            const QRect field = combo->rect().adjusted(4, 3, -kComboArrowPx, -3);
            shown.rect = rectIn(w, dialog, field);
            shown.fits = combo->fontMetrics().horizontalAdvance(shown.text) <= field.width();
        } else if (const auto* header = qobject_cast<const QHeaderView*>(w)) {
            // The header margin counts once on each side of the title.
            const int margins =
                2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i) || !header->model())
                    continue;
                WidgetText section;
                section.path = QStringLiteral("%1[%2]").arg(shown.path).arg(i);
                section.text = header->model()
                                   ->headerData(header->logicalIndex(i), header->orientation())
                                   .toString();
                // i is the section's visual place; logicalIndex turns it into the model's section
                // for its title and size.
                const int at = header->sectionViewportPosition(header->logicalIndex(i));
                const QRect rect = header->orientation() == Qt::Horizontal
                                       ? QRect(at, 0, header->sectionSize(header->logicalIndex(i)),
                                               header->height())
                                       : QRect(0, at, header->width(),
                                               header->sectionSize(header->logicalIndex(i)));
                // The section is clipped to the viewport and pulled in by 2 px, so the contrast
                // sample stays inside it.
                section.rect =
                    rectIn(header->viewport(), dialog,
                           rect.intersected(header->viewport()->rect()).adjusted(2, 2, -2, -2));
                // Vertical header sections always count as fitting; only horizontal ones are
                // measured.
                section.fits = header->orientation() != Qt::Horizontal ||
                               header->fontMetrics().horizontalAdvance(section.text) + margins <=
                                   header->sectionSize(header->logicalIndex(i));
                if (!section.text.isEmpty() && !section.rect.isEmpty())
                    texts << section;
            }
            // Header sections and view columns are added on their own above, so the widget itself
            // is not added again.
            continue;
        } else if (const auto* items = qobject_cast<const QAbstractItemView*>(w)) {
            addItemViewColumns(items, shown.path, texts);
            continue;
        } else {
            // Widgets of any other kind show no text that is checked.
            continue;
        }
        if (!shown.text.isEmpty())
            texts << shown;
    }
    return texts;
}

} // namespace

// Each finding starts with the bracketed name of the rule it breaks, followed by what was seen.
QStringList widgetDialogFindings(const WidgetView& view)
{
    QStringList findings;
    const QWidget* dialog = view.dialog;

    // Compares the tone of the whole frame's dominant colour with the window's colour.
    findings << inThemeTone(relativeLuminance(dominantColor(view.frame, view.frame.rect())),
                            view.windowColor);

    const QRect frame = dialog->frameGeometry();
    // With a 1000x800 window, a dialog whose centre lies 120 px right of the window's is flagged,
    // since 120 > 0.1 * 1000; it is flagged too if any part lies outside the window.
    const QPointF offCentre = QRectF(frame).center() - QRectF(view.window).center();
    if (std::abs(offCentre.x()) > kCentreTolerance * view.window.width() ||
        std::abs(offCentre.y()) > kCentreTolerance * view.window.height() ||
        !view.window.contains(frame))
        findings << QStringLiteral("[over the window] dialog at (%1,%2 %3x%4) over a window at "
                                   "(%5,%6 %7x%8)")
                        .arg(frame.x())
                        .arg(frame.y())
                        .arg(frame.width())
                        .arg(frame.height())
                        .arg(view.window.x())
                        .arg(view.window.y())
                        .arg(view.window.width())
                        .arg(view.window.height());

    const QList<WidgetText> texts = shownTexts(dialog);
    for (const WidgetText& t : texts) {
        if (!t.fits)
            findings
                << QStringLiteral("[every text whole] cut short: %1 \"%2\"").arg(t.path, t.text);
        const double needed = t.enabled ? kBodyTextContrast : kDisabledTextContrast;
        // Contrast is read from the captured frame's pixels within the text's rect, not from the
        // widget's palette.
        const double ratio = renderedContrast(view.frame, t.rect);
        if (ratio < needed)
            findings << QStringLiteral("[readable] contrast %1:1 (needs %2:1): %3 \"%4\"")
                            .arg(ratio, 0, 'f', 2)
                            .arg(needed, 0, 'f', 1)
                            .arg(t.path, t.text);
        // Texts from the user's files or from the views' data are never compared across languages.
        if (!view.englishTexts || !t.programText)
            continue;
        // The key pairs the view's name with the widget path, so the same dialog in both runs
        // meets at one key.
        const QString key = view.name + u'/' + t.path;
        if (!view.turkish) {
            view.englishTexts->insert(key, t.text);
            continue;
        }
        const auto english = view.englishTexts->constFind(key);
        // A text with no recorded English counterpart is never reported.
        if (english != view.englishTexts->constEnd() && stillEnglish(*english, t.text))
            findings << QStringLiteral("[no English left in Turkish] still English: %1 \"%2\"")
                            .arg(t.path, t.text);
    }
    return findings;
}

} // namespace kolix::test
