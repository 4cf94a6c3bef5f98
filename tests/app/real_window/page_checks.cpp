/*
 * Inspects a rendered Qt Quick page for layout and wording faults. lookAt walks the item tree from
 * a root in paint order and gathers each visible text, with the rectangle its glyphs occupy in the
 * scene, and each leaf control. It then drops whatever a later, nearly opaque box hides. The
 * resulting PageView goes to each check in pageChecks, and every check returns a list of readable
 * findings, empty when the page passes. The checks read the item tree for clipping, frames and
 * overlap, and the captured frame image for contrast, which compares colours by relative
 * luminance.
 */
#include "page_checks.h"

#include <QFont>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace kolix::test {

namespace {

// Less than this much of an overlap or an overhang is antialiasing, not a fault.
constexpr qreal kTolerancePx = 1.0;
// Glyphs closer than this to the edge of their box, or to a list's arrow, touch it.
constexpr qreal kClearancePx = 2.0;
// The contrast ratio a text needs: the body value by default, the lower one for large or disabled
// text (see readable).
constexpr double kBodyTextContrast = 4.5;
constexpr double kLargeTextContrast = 3.0;
// Font sizes in pixels from which a text counts as large, for plain and for bold text.
constexpr qreal kLargeTextPx = 24.0;
constexpr qreal kLargeBoldTextPx = 18.66;

// Controls whose inside is their own business: texts in them are checked against them.
const char* const kLeafControls[] = {"QQuickAbstractButton", "QQuickComboBox",
                                     "QQuickSpinBox",        "QQuickSlider",
                                     "QQuickTextField",      "QQuickProgressBar"};

// QObject::inherits matches class names through the meta-object, so a QML subtype of a listed
// class counts as well.
bool inheritsAny(const QObject* object, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(),
                       [object](const char* name) { return object->inherits(name); });
}

bool isLeafControl(const QQuickItem* item)
{
    return std::any_of(std::begin(kLeafControls), std::end(kLeafControls),
                       [item](const char* name) { return item->inherits(name); });
}

bool isTextItem(const QQuickItem* item)
{
    return inheritsAny(item, {"QQuickText", "QQuickTextInput", "QQuickTextEdit"});
}

// Multiplies the opacity of the item and of every ancestor: an item at 0.5 in a parent at 0.5 is
// drawn at 0.25.
qreal effectiveOpacity(const QQuickItem* item)
{
    qreal opacity = 1.0;
    for (const QQuickItem* it = item; it; it = it->parentItem())
        opacity *= it->opacity();
    return opacity;
}

QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The part of `rect` left by every clipping ancestor.
QRectF unclippedPart(const QQuickItem* item, QRectF rect)
{
    // Starts at the parent, so the item's own clip does not cut its own rect.
    for (const QQuickItem* it = item->parentItem(); it; it = it->parentItem()) {
        if (it->clip())
            rect = rect.intersected(sceneRect(it));
    }
    return rect;
}

// Whether `rect` lies wholly above or below what a scrolling page shows: scrolled away, not lost.
bool scrolledAway(const QQuickItem* item, const QRectF& rect)
{
    for (const QQuickItem* it = item->parentItem(); it; it = it->parentItem()) {
        if (!it->clip() || !it->inherits("QQuickFlickable"))
            continue;
        const QRectF shown = sceneRect(it);
        // Only a rect wholly beyond the top or bottom edge counts. One that is half in view is
        // still checked.
        if (rect.bottom() <= shown.top() || rect.top() >= shown.bottom())
            return true;
    }
    return false;
}

// A clipping ancestor that cuts `rect` without being a scroll area, or null.
const QQuickItem* cuttingAncestor(const QQuickItem* item, const QRectF& rect)
{
    for (const QQuickItem* it = item->parentItem(); it; it = it->parentItem()) {
        // A StackView's clip is never treated as cutting anything.
        if (!it->clip() || it->inherits("QQuickStackView"))
            continue;
        // The box is widened by kTolerancePx so a one-pixel overhang from antialiasing is not
        // reported.
        const QRectF box =
            sceneRect(it).adjusted(-kTolerancePx, -kTolerancePx, kTolerancePx, kTolerancePx);
        // A page may scroll down to what lies below; nothing may hide beyond its right edge.
        const bool scrollsY = it->inherits("QQuickFlickable") &&
                              it->property("contentHeight").toReal() > it->height() + 1;
        const bool cutX = rect.left() < box.left() || rect.right() > box.right();
        const bool cutY = rect.top() < box.top() || rect.bottom() > box.bottom();
        if (cutX || (cutY && !scrollsY))
            return it;
    }
    return nullptr;
}

bool drawsABox(const QQuickItem* item)
{
    // Rectangles smaller than 6px in either direction never count as boxes, whatever they draw.
    if (!item->inherits("QQuickRectangle") || item->width() < 6 || item->height() < 6)
        return false;
    const auto fill = item->property("color").value<QColor>();
    QObject* border = item->property("border").value<QObject*>();
    const bool bordered = border && border->property("width").toReal() > 0 &&
                          border->property("color").value<QColor>().alpha() > 0;
    // A transparent fill with a visible border still draws a box.
    return fill.alpha() > 0 || bordered;
}

bool isAncestor(const QQuickItem* ancestor, const QQuickItem* item)
{
    for (const QQuickItem* it = item->parentItem(); it; it = it->parentItem()) {
        if (it == ancestor)
            return true;
    }
    return false;
}

// A group or frame that draws its box as a background beside `content` holds it; a group's
// title is not held by it.
bool framedBy(const QQuickItem* frame, const QQuickItem* content)
{
    if (!frame->inherits("QQuickFrame"))
        return false;
    const auto* background = frame->property("background").value<QQuickItem*>();
    const auto* inside = frame->property("contentItem").value<QQuickItem*>();
    // The content must be the frame's contentItem or lie inside it. A group's title lies outside
    // the content item, so it is not held.
    return background && background->isVisible() && drawsABox(background) && inside &&
           (content == inside || isAncestor(inside, content));
}

// What a text or control sits in: the nearest control, drawn box or frame above it.
const QQuickItem* frameOf(const QQuickItem* item, const QQuickItem* root)
{
    for (const QQuickItem* it = item->parentItem(); it; it = it->parentItem()) {
        // Stops at root, so frameOf never returns an item above the page; if no frame is found on
        // the way, root itself is the frame.
        if (it == root || isLeafControl(it) || drawsABox(it) || framedBy(it, item))
            return it;
    }
    return root;
}

// Where a frame's box is drawn: a group's below its title, anything else's over all of it.
QRectF drawnBox(const QQuickItem* frame)
{
    if (frame->inherits("QQuickFrame")) {
        if (const auto* background = frame->property("background").value<QQuickItem*>())
            return sceneRect(background);
    }
    return sceneRect(frame);
}

const QQuickItem* leafControlAbove(const QQuickItem* item)
{
    for (const QQuickItem* it = item->parentItem(); it; it = it->parentItem()) {
        if (isLeafControl(it))
            return it;
    }
    return nullptr;
}

qreal fontPixels(const QFont& font)
{
    // A font set in points is converted at 96 pixels per inch: 12pt gives 16px.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
}

// Where the glyphs of a text item lie inside it, from its alignment and content size.
QRectF glyphBox(const QQuickItem* item)
{
    const qreal left = item->property("leftPadding").toReal();
    const qreal right = item->property("rightPadding").toReal();
    const qreal top = item->property("topPadding").toReal();
    const qreal bottom = item->property("bottomPadding").toReal();
    const qreal contentW = item->property("contentWidth").toReal();
    const qreal contentH = item->property("contentHeight").toReal();
    const qreal availW = item->width() - left - right;
    const qreal availH = item->height() - top - bottom;
    // effectiveHorizontalAlignment already accounts for layout mirroring. horizontalAlignment is
    // used only where the item lacks it.
    const int hAlign = item->property("effectiveHorizontalAlignment").isValid()
                           ? item->property("effectiveHorizontalAlignment").toInt()
                           : item->property("horizontalAlignment").toInt();
    const int vAlign = item->property("verticalAlignment").toInt();
    qreal x = left;
    // With width 100, no padding and contentWidth 40, right alignment puts x at 60 and centring
    // puts it at 30. Content wider than the item gives a negative offset.
    if (hAlign & Qt::AlignRight)
        x = left + availW - contentW;
    else if (hAlign & Qt::AlignHCenter)
        x = left + (availW - contentW) / 2;
    qreal y = top;
    if (vAlign & Qt::AlignBottom)
        y = top + availH - contentH;
    else if (vAlign & Qt::AlignVCenter)
        y = top + (availH - contentH) / 2;
    return QRectF(x, y, contentW, contentH);
}

QString shownText(const QQuickItem* item)
{
    QString text =
        item->property(item->inherits("QQuickTextInput") ? "displayText" : "text").toString();
    // Tags are stripped when the format is not plain or the text holds '<', so "<b>Save</b>" is
    // measured as "Save".
    if (item->property("textFormat").toInt() != 0 || text.contains(QLatin1Char('<')))
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return text.trimmed();
}

const QString kLinkPrefix = QStringLiteral("link in ");

// The first line of a link in a text, so that the link's own colour is measured.
QRectF firstLinkLine(QQuickItem* item)
{
    // Samples every 2px, and each sample is a linkAt call on the item, so the cost grows with the
    // item's area.
    constexpr qreal kStep = 2.0;
    auto linkAt = [item](qreal x, qreal y) {
        QString link;
        QMetaObject::invokeMethod(item, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, x),
                                  Q_ARG(qreal, y));
        return !link.isEmpty();
    };
    const qreal lineHeight = QFontMetricsF(item->property("font").value<QFont>()).height();
    // The first row with any link hit is taken as the top of the link's first line.
    for (qreal top = 0; top < item->height(); top += kStep) {
        bool hit = false;
        for (qreal x = 0; x < item->width() && !hit; x += kStep)
            hit = linkAt(x, top);
        if (!hit)
            continue;
        // Across the middle of that line only: a wrapped link goes on below with other text.
        const qreal middle = top + lineHeight / 2;
        qreal left = -1;
        qreal right = -1;
        for (qreal x = 0; x < item->width(); x += kStep) {
            if (linkAt(x, middle)) {
                left = left < 0 ? x : left;
                right = x + kStep;
            }
        }
        // left stays -1 if the middle row holds no link, which gives an empty rect and so no link
        // entry.
        return left < 0 ? QRectF() : QRectF(left, top, right - left, lineHeight);
    }
    return {};
}

// What collect() learns on its way in paint order: which item is drawn when, and which
// nearly opaque boxes hide what was drawn before them (a cover over a locked page).
struct PaintOrder
{
    // index is each visited item's position in paint order. covers holds the boxes whose effective
    // fill reaches kCoverOpacity.
    QHash<const QQuickItem*, int> index;
    QList<const QQuickItem*> covers;
};

constexpr qreal kCoverOpacity = 0.8;

// A text or control is hidden only by a cover that is drawn after it, holds its whole rect, and is
// neither its ancestor nor its descendant. A cover over part of it hides nothing.
bool covered(const QQuickItem* item, const QRectF& rect, const PaintOrder& order)
{
    const int drawn = order.index.value(item);
    return std::any_of(order.covers.begin(), order.covers.end(), [&](const QQuickItem* cover) {
        // A control's own background lies under its text, whatever the order.
        return order.index.value(cover) > drawn && !isAncestor(cover, item) &&
               !isAncestor(item, cover) && sceneRect(cover).contains(rect);
    });
}

void collect(QQuickItem* item, const QQuickItem* root, PageView& view, PaintOrder& order)
{
    // Invisible or nearly transparent items are skipped with their whole subtree and get no paint
    // index.
    if (!item->isVisible() || effectiveOpacity(item) < 0.05)
        return;
    // Indices grow in visiting order, which follows the children's z order, so a larger index
    // means painted later.
    order.index.insert(item, int(order.index.size()));
    // Fill alpha times effective opacity decides a cover: a box at 0.9 alpha inside a parent at
    // 0.9 opacity gives 0.81 and covers.
    if (item != root && drawsABox(item) &&
        effectiveOpacity(item) * item->property("color").value<QColor>().alphaF() >= kCoverOpacity)
        order.covers << item;
    if (item != root && isTextItem(item) && item->width() > 0 && item->height() > 0) {
        const QString text = shownText(item);
        const auto color = item->property("color").value<QColor>();
        if (!text.isEmpty() && color.alpha() > 0) {
            ShownText shown;
            shown.item = item;
            shown.text = text;
            const QRectF glyphs = glyphBox(item);
            shown.painted = item->mapRectToScene(glyphs);
            // A text input has no truncated property, so glyphs wider than the item count as cut
            // short.
            if (item->inherits("QQuickText"))
                shown.elided = item->property("truncated").toBool();
            else if (item->inherits("QQuickTextInput"))
                shown.elided = glyphs.width() > item->width() + kTolerancePx;
            const QFont font = item->property("font").value<QFont>();
            shown.large = fontPixels(font) >= kLargeTextPx ||
                          (font.bold() && fontPixels(font) >= kLargeBoldTextPx);
            shown.enabled = item->isEnabled();
            if (!scrolledAway(item, shown.painted))
                view.texts << shown;
            // The raw text, before tags are stripped, is searched for an anchor. The link entry
            // reuses the ShownText with the link's first line as its rect and a prefixed label
            // that readable recognises.
            const QString raw = item->property("text").toString();
            if (item->inherits("QQuickText") && raw.contains(QLatin1String("<a "))) {
                const QRectF link = firstLinkLine(item);
                if (!link.isEmpty()) {
                    shown.text = kLinkPrefix + text.left(20);
                    shown.painted = item->mapRectToScene(link);
                    view.texts << shown;
                }
            }
        }
    }
    if (item != root && isLeafControl(item) && item->width() > 0 && item->height() > 0 &&
        !scrolledAway(item, sceneRect(item)))
        view.controls << ShownControl{item, sceneRect(item)};
    // Siblings are drawn by z, then in the order they were declared.
    auto children = item->childItems();
    // stable_sort keeps declaration order among siblings of equal z, which a plain sort could
    // reorder.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    for (QQuickItem* child : std::as_const(children))
        collect(child, root, view, order);
}

bool inside(const QRectF& outer, const QRectF& inner)
{
    // The outer rect is widened by kTolerancePx on every side.
    return outer.adjusted(-kTolerancePx, -kTolerancePx, kTolerancePx, kTolerancePx).contains(inner);
}

QString rectText(const QRectF& r)
{
    return QStringLiteral("(%1,%2 %3x%4)")
        .arg(qRound(r.x()))
        .arg(qRound(r.y()))
        .arg(qRound(r.width()))
        .arg(qRound(r.height()));
}

// ---- the checks ---------------------------------------------------------------------------

QStringList textsWhole(const PageView& view)
{
    QStringList findings;
    for (const ShownText& t : view.texts) {
        if (t.elided)
            findings << QStringLiteral("cut short: %1").arg(describe(t.item));
        // A text can be reported both as cut short and as clipped, since the two are checked
        // separately.
        if (const QQuickItem* cutter = cuttingAncestor(t.item, t.painted))
            findings << QStringLiteral("clipped by %1: %2").arg(describe(cutter), describe(t.item));
    }
    for (const ShownControl& c : view.controls) {
        if (const QQuickItem* cutter = cuttingAncestor(c.item, c.rect))
            findings << QStringLiteral("clipped by %1: %2").arg(describe(cutter), describe(c.item));
    }
    return findings;
}

QStringList insideWindowAndFrame(const PageView& view)
{
    QStringList findings;
    // A rect outside the window is reported only for that. Only a rect inside the window is then
    // compared with its frame's drawn box.
    auto check = [&](const QQuickItem* item, const QRectF& rect) {
        // The clipped part is used, so what a clipping ancestor hides does not count as outside.
        const QRectF shown = unclippedPart(item, rect);
        if (!inside(view.window, shown)) {
            findings
                << QStringLiteral("outside the window %1: %2").arg(rectText(shown), describe(item));
            return;
        }
        const QQuickItem* frame = frameOf(item, view.root);
        const QRectF frameRect = drawnBox(frame);
        if (!inside(frameRect, shown))
            findings << QStringLiteral("out of its frame %1 %2: %3")
                            .arg(describe(frame), rectText(frameRect), describe(item));
    };
    for (const ShownText& t : view.texts)
        check(t.item, t.painted);
    for (const ShownControl& c : view.controls)
        check(c.item, c.rect);
    return findings;
}

// Controls that draw a box around their text; the others (check boxes, tabs) draw none.
bool drawsItsBox(const QQuickItem* control)
{
    return inheritsAny(control,
                       {"QQuickComboBox", "QQuickTextField", "QQuickButton", "QQuickItemDelegate"});
}

QStringList clearOfEdges(const PageView& view)
{
    QStringList findings;
    for (const ShownText& t : view.texts) {
        // A text field is its own box, and any other text is checked against its frame. Texts with
        // the page as their frame, or inside controls that draw no box, are skipped.
        const QQuickItem* box =
            t.item->inherits("QQuickTextField") ? t.item : frameOf(t.item, view.root);
        if (box == view.root || (isLeafControl(box) && !drawsItsBox(box)))
            continue;
        const QRectF shown = unclippedPart(t.item, t.painted);
        const QRectF edges = drawnBox(box);
        // Only the left and right edges are checked; glyphs within kClearancePx of either side
        // touch it.
        if (shown.left() - edges.left() < kClearancePx ||
            edges.right() - shown.right() < kClearancePx)
            findings << QStringLiteral("touches the edge of %1 %2: %3")
                            .arg(describe(box), rectText(edges), describe(t.item));
        if (!box->inherits("QQuickComboBox"))
            continue;
        const auto* arrow = box->property("indicator").value<QQuickItem*>();
        if (!arrow || !arrow->isVisible())
            continue;
        const QRectF arrowRect = sceneRect(arrow);
        // Any horizontal overlap with the span that starts kClearancePx left of the arrow is
        // reported.
        if (shown.right() > arrowRect.left() - kClearancePx && shown.left() < arrowRect.right())
            findings << QStringLiteral("runs into the arrow %1: %2")
                            .arg(rectText(arrowRect), describe(t.item));
    }
    return findings;
}

QStringList noOverlap(const PageView& view)
{
    struct Box
    {
        const QQuickItem* item;
        QRectF rect;
    };
    QList<Box> boxes;
    for (const ShownText& t : view.texts) {
        // A text field is a control in its own right; the texts inside controls are theirs.
        if (!isLeafControl(t.item) && !leafControlAbove(t.item))
            boxes << Box{t.item, unclippedPart(t.item, t.painted)};
    }
    for (const ShownControl& c : view.controls) {
        if (!leafControlAbove(c.item))
            boxes << Box{c.item, unclippedPart(c.item, c.rect)};
    }
    QStringList findings;
    // Every pair is compared once. A pair made of one item, or of an item and its ancestor, is
    // skipped because one lies inside the other by design.
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        for (qsizetype j = i + 1; j < boxes.size(); ++j) {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            if (a.item == b.item || isAncestor(a.item, b.item) || isAncestor(b.item, a.item))
                continue;
            const QRectF both = a.rect.intersected(b.rect);
            // Both sides of the overlap must exceed kTolerancePx, so touching edges do not count.
            if (both.width() > kTolerancePx && both.height() > kTolerancePx)
                findings << QStringLiteral("overlap %1: %2 and %3")
                                .arg(rectText(both), describe(a.item), describe(b.item));
        }
    }
    return findings;
}

QStringList readable(const PageView& view)
{
    QStringList findings;
    for (const ShownText& t : view.texts) {
        const QRectF shown = unclippedPart(t.item, t.painted).intersected(view.window);
        // A text partly scrolled out of view is judged where it shows whole: a sliver of it
        // is mostly background.
        if (shown.width() < 2 || shown.height() < t.painted.height() - kTolerancePx)
            continue;
        // The glyph rect is widened to whole pixels, so the area may hold a little of the
        // surrounding background.
        const QRect area = shown.toAlignedRect();
        // Disabled text is held to the lower ratio as well as large text.
        const double needed = t.large || !t.enabled ? kLargeTextContrast : kBodyTextContrast;
        const double ratio = renderedContrast(view.frame, area);
        if (ratio < needed)
            findings << QStringLiteral("contrast %1:1 (needs %2:1): %3")
                            .arg(ratio, 0, 'f', 2)
                            .arg(needed, 0, 'f', 1)
                            .arg(describe(t.item) + (t.text.startsWith(kLinkPrefix)
                                                         ? QStringLiteral(" (its link)")
                                                         : QString()));
    }
    return findings;
}

const std::initializer_list<const char*> kDeviceWorded = {"statusPanel"};

QStringList allTurkish(const PageView& view)
{
    QStringList findings;
    // Runs only when the page is shown in Turkish and the English texts of the same items are
    // known.
    if (!view.turkish || !view.englishTexts)
        return findings;
    for (const ShownText& t : view.texts) {
        // The device's own status table is shown as the device words it.
        if (std::any_of(kDeviceWorded.begin(), kDeviceWorded.end(), [&](const char* name) {
                for (const QQuickItem* it = t.item; it; it = it->parentItem()) {
                    if (it->objectName() == QLatin1String(name))
                        return true;
                }
                return false;
            }))
            continue;
        // A text that contains anything the user typed is skipped, since typed content is not
        // translated.
        if (std::any_of(view.userTexts.begin(), view.userTexts.end(),
                        [&](const QString& typed) { return t.text.contains(typed); }))
            continue;
        const auto english = view.englishTexts->constFind(t.item);
        // An item with no English text recorded is skipped.
        if (english == view.englishTexts->constEnd() || !stillEnglish(*english, t.text))
            continue;
        findings << QStringLiteral("still English: %1").arg(describe(t.item));
    }
    return findings;
}

} // namespace

PageView lookAt(QQuickItem* root, const QImage& frame)
{
    PageView view;
    view.root = root;
    view.frame = frame;
    // The window is measured in logical pixels, the units of scene rects: a 2560x1600 frame at
    // device pixel ratio 2 gives 1280x800.
    view.window = QRectF(QPointF(0, 0), QSizeF(frame.size()) / frame.devicePixelRatio());
    PaintOrder order;
    collect(root, root, view, order);
    // What a cover hides is not shown.
    view.texts.removeIf([&](const ShownText& t) { return covered(t.item, t.painted, order); });
    view.controls.removeIf([&](const ShownControl& c) { return covered(c.item, c.rect, order); });
    return view;
}

double relativeLuminance(QColor color)
{
    auto channel = [](double c) {
        // Linearises an sRGB channel before the weighted sum, giving 0 for black and 1 for white.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

QStringList inThemeTone(double dialogTone, QColor windowColor)
{
    const double pageTone = relativeLuminance(windowColor);
    // Tones closer than kOtherTone count as the theme's tone and give no finding.
    if (std::abs(dialogTone - pageTone) < kOtherTone)
        return {};
    return {QStringLiteral("[in the theme's tone] dialog luminance %1 on a page of %2")
                .arg(dialogTone)
                .arg(pageTone)};
}

double contrastRatio(QColor a, QColor b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Ranges from 1 for equal colours to 21 for black on white, (1 + 0.05) / (0 + 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

QHash<QRgb, int> colourCounts(const QImage& frame, const QRect& rect)
{
    const QRect area = rect.intersected(frame.rect());
    QHash<QRgb, int> counts;
    // Alpha is forced opaque, so pixels that differ only in alpha count as one colour.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[frame.pixel(x, y) | 0xff000000u];
    }
    return counts;
}

QRgb mostCommon(const QHash<QRgb, int>& counts)
{
    // Needs non-empty counts; both callers check for that first.
    QRgb common = counts.constBegin().key();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (it.value() > counts.value(common))
            common = it.key();
    }
    return common;
}

} // namespace

QColor dominantColor(const QImage& frame, const QRect& rect)
{
    const QHash<QRgb, int> counts = colourCounts(frame, rect);
    return counts.isEmpty() ? QColor() : QColor(mostCommon(counts));
}

double renderedContrast(const QImage& frame, const QRect& rect)
{
    const QHash<QRgb, int> counts = colourCounts(frame, rect);
    // An area with no pixels in the frame gives the highest ratio, so readable reports nothing for
    // it.
    if (counts.isEmpty())
        return 21.0;
    // The most common colour is taken as the background. The result is the strongest contrast
    // between it and any colour in the area, so black glyph pixels on white give 21 however many
    // antialiased greys lie between.
    const QRgb background = mostCommon(counts);
    double best = 1.0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        best = std::max(best, contrastRatio(QColor(background), QColor(it.key())));
    return best;
}

QString describe(const QQuickItem* item)
{
    QStringList path;
    int depth = 0;
    // Walks up from the item for at most four levels, and prepends each so the outermost comes
    // first.
    for (const QQuickItem* it = item; it && depth < 4; it = it->parentItem(), ++depth) {
        QString name = it->objectName();
        // An unnamed item is labelled by its shown text, or failing that by its text property, cut
        // to 40 characters.
        if (name.isEmpty() && isTextItem(it))
            name = QLatin1Char('"') + shownText(it).left(40) + QLatin1Char('"');
        if (name.isEmpty() && it->property("text").isValid())
            name = QLatin1Char('"') + it->property("text").toString().left(40) + QLatin1Char('"');
        // Keeps the class name up to its first underscore.
        path.prepend(QString::fromLatin1(it->metaObject()->className()).section('_', 0, 0) +
                     (name.isEmpty() ? QString() : QLatin1Char(' ') + name));
    }
    return path.join(QStringLiteral(" > "));
}

namespace {

// Texts that stay in English whichever the language: names, units, numbers, file types.
bool keptInEnglish(const QString& text)
{
    static const QSet<QString> kept = {
        QStringLiteral("KOLIX-9RX"),
        QStringLiteral("BIN"),
        QStringLiteral("CSV"),
        QStringLiteral("PNG"),
        QStringLiteral("JPEG"),
        QStringLiteral("PDF"),
        QStringLiteral("USB"),
        // Their Turkish is the same word.
        QStringLiteral("Min:"),
        QStringLiteral("Max:"),
        // Kept in Turkish in both languages.
        QStringLiteral("Durum Sorgula"),
    };
    if (kept.contains(text))
        return true;
    // A file type named by its format: "PDF (*.pdf)".
    static const QRegularExpression formatType(QStringLiteral("^(\\S+) \\(\\*\\.[a-z]+\\)$"));
    if (const auto type = formatType.match(text);
        type.hasMatch() && kept.contains(type.captured(1)))
        return true;
    // A text in both languages (the About page) is not left in English.
    static const QRegularExpression turkishLetter(QStringLiteral("[ğüşıöçĞÜŞİÖÇ]"));
    if (turkishLetter.match(text).hasMatch())
        return true;
    // Without a word of three letters there is nothing to translate (numbers, units, "Ch1").
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    static const QRegularExpression rate(QStringLiteral("^[0-9.]+ sps$"));
    // A rate such as "100 sps" has a three-letter word but is still kept.
    return !word.match(text).hasMatch() || rate.match(text).hasMatch();
}

} // namespace

bool stillEnglish(const QString& english, const QString& shown)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]"));
    // Digits are removed from both sides before comparing, so "Ch 1 of 3" and "Ch 2 of 4" count as
    // the same text.
    return QString(english).remove(digits) == QString(shown).remove(digits) &&
           !keptInEnglish(shown);
}

const QList<PageCheck>& pageChecks()
{
    // Each check takes the PageView and returns its findings; the names label them.
    static const QList<PageCheck> checks = {
        {"every text whole", textsWhole},
        {"inside the window and its frame", insideWindowAndFrame},
        {"clear of its box's edges", clearOfEdges},
        {"no overlap", noOverlap},
        {"readable", readable},
        {"no English left in Turkish", allTurkish},
    };
    return checks;
}

} // namespace kolix::test
