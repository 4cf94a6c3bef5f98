#pragma once

// What a real-window test checks on one shown page or dialog: the visible texts and controls
// taken from the item tree, measured against the frame the window really rendered.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

class QQuickItem;

namespace kolix::test {

// Far enough apart in luminance to be a dark box on a light page or the other way.
inline constexpr double kOtherTone = 0.4;

struct ShownText
{
    QQuickItem* item = nullptr;
    QString text;
    QRectF painted;      // scene rectangle the glyphs take
    bool elided = false; // cut short with an ellipsis or scrolled inside a too narrow field
    bool large = false;  // large text may reach 3:1
    bool enabled = true;
};

struct ShownControl
{
    QQuickItem* item = nullptr;
    QRectF rect;
};

// One look at a page or dialog: everything visible under `root`, in scene coordinates.
struct PageView
{
    QString name;
    QQuickItem* root = nullptr;
    QRectF window;
    QImage frame;
    QList<ShownText> texts;
    QList<ShownControl> controls;
    bool turkish = false;
    // Texts the same items showed in English, for the Turkish look.
    const QHash<QQuickItem*, QString>* englishTexts = nullptr;
    // What the user typed (channel names), shown as typed in either language.
    QStringList userTexts;
};

PageView lookAt(QQuickItem* root, const QImage& frame);

// Contrast ratio of two colours (1 to 21).
double contrastRatio(QColor a, QColor b);
// The contrast of the glyphs in `rect` of `frame` against the most common colour there.
double renderedContrast(const QImage& frame, const QRect& rect);
// The most common colour in `rect` of `frame`, and a colour's relative luminance (0 to 1).
QColor dominantColor(const QImage& frame, const QRect& rect);
double relativeLuminance(QColor color);
// A dialog drawn mostly at luminance `dialogTone` over a window of `windowColor` is in the
// theme's tone, no white box in the dark theme or the other way; a finding when it is not.
QStringList inThemeTone(double dialogTone, QColor windowColor);

// Whether `shown`, in Turkish, is the English `english` left untranslated: the same words
// (numbers aside, such as a time that moved on) and none that stay English in either language.
bool stillEnglish(const QString& english, const QString& shown);

// A human-readable name of an item for findings: its object name, text or type, and its parents'.
QString describe(const QQuickItem* item);

// Each check returns one finding per fault it sees, empty when the page is sound.
struct PageCheck
{
    const char* name;
    QStringList (*run)(const PageView& view);
};
const QList<PageCheck>& pageChecks();

} // namespace kolix::test
