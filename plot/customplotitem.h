#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QQuickPaintedItem>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

class QCustomPlot;
class QCPItemTracer;
class QCPGraph;
struct QCPRange;
namespace kolix::plot {
class LiveGraphData;
struct CsvRecording;
} // namespace kolix::plot

// The QML element that draws every time plot: an off-screen QCustomPlot holding one of the
// graph sets chosen by graphName, fed live by the measurement page or from a recording.
//
// The plot is rendered into `buffer` on the GUI thread whenever data, size or view changed,
// and only while the item is shown; the scene graph then takes that image as its texture,
// because under a threaded render loop it runs on the render thread, where the plot widget
// must not be touched.
class CustomPlotItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString graphName READ getGraphName WRITE setGraphName NOTIFY graphNameChanged)
    Q_PROPERTY(QString axisUnit READ getAxisUnit WRITE setAxisUnit NOTIFY axisUnitChanged)
    Q_PROPERTY(int precision READ getPrecision WRITE setPrecision NOTIFY precisionChanged)
    Q_PROPERTY(int themeIndex READ getThemeIndex WRITE setThemeIndex NOTIFY themeIndexChanged)
    Q_PROPERTY(QString minValue READ getMinValue WRITE setMinValue NOTIFY minValueChanged)
    Q_PROPERTY(QString maxValue READ getMaxValue WRITE setMaxValue NOTIFY maxValueChanged)
    Q_PROPERTY(bool isAutoScaleEnabled READ getIsAutoScaleEnabled WRITE setIsAutoScaleEnabled NOTIFY
                   isAutoScaleEnabledChanged)
    Q_PROPERTY(bool isPlottingActive READ getIsPlottingActive WRITE setIsPlottingActive NOTIFY
                   isPlottingActiveChanged)
    Q_PROPERTY(bool shouldLabelBeVisible READ getShouldLabelBeVisible WRITE setShouldLabelBeVisible
                   NOTIFY shouldLabelBeVisibleChanged)

public:
    explicit CustomPlotItem(QQuickItem* parent = nullptr);
    ~CustomPlotItem() override;

    void paint(QPainter* painter) override;
    // The frame goes to the scene graph as it is, without being painted over once more.
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;

    QString getGraphName() const { return graphName; }
    void setGraphName(const QString& aName);
    QString getAxisUnit() const { return axisUnit; }
    void setAxisUnit(const QString& aUnit);
    int getPrecision() const { return precision; }
    void setPrecision(int aPrecision);
    int getThemeIndex() const { return themeIndex; }
    void setThemeIndex(int aIndex);
    QString getMinValue() const;
    void setMinValue(const QString& aText);
    QString getMaxValue() const;
    void setMaxValue(const QString& aText);
    bool getIsAutoScaleEnabled() const { return isAutoScaleEnabled; }
    void setIsAutoScaleEnabled(bool aEnabled);
    bool getIsPlottingActive() const { return isPlottingActive; }
    void setIsPlottingActive(bool aActive);
    bool getShouldLabelBeVisible() const { return shouldLabelBeVisible; }
    void setShouldLabelBeVisible(bool aVisible);

    Q_INVOKABLE void addDataPoint(double x, double y);
    Q_INVOKABLE void addDataPointToAll(double x, double y1, double y2, double y3, double y4);
    Q_INVOKABLE void updateTime(double aTime);
    Q_INVOKABLE void set_shouldRefreshPlot(bool aNewStatus);
    Q_INVOKABLE void addDataPointForPostProcessing(int graphIndex, double x, double y);
    Q_INVOKABLE void setLegendNames(const QString& legendName1, const QString& legendName2,
                                    const QString& legendName3, const QString& legendName4,
                                    const QString& legendName5);
    Q_INVOKABLE void setGraphVisibility(bool isAnalog1Selected, bool isAnalog2Selected,
                                        bool isAnalog3Selected, bool isAnalog4Selected,
                                        bool isEncoderSelected);
    Q_INVOKABLE void saveGraphToFile(const QString& aFileName, const QString& aSelectedNameFilter);
    Q_INVOKABLE void setZoomAxis(const QString& aZoomAxis);
    Q_INVOKABLE void zoomWithRubberBand(double startX, double startY, double width, double height);
    Q_INVOKABLE QStringList getSignalNamesModel();
    Q_INVOKABLE void setMaxMinForSelectedSignal(const QString& aSelectedSignalName);
    Q_INVOKABLE void autoScalePlot();
    Q_INVOKABLE void clearPreviousData();
    Q_INVOKABLE void clearCurrentGraph();
    Q_INVOKABLE void saveGraphAsPdf(const QString& aUrlString);
    Q_INVOKABLE bool checkIfDataExistsInGraph();
    Q_INVOKABLE void onSliderValueChanged(double aTimeValue);
    Q_INVOKABLE void processCSVFile(const QString& aCSVFilePath, const QString& ch1Name,
                                    const QString& ch2Name, const QString& ch3Name,
                                    const QString& ch4Name, bool isCh1Selected, bool isCh2Selected,
                                    bool isCh3Selected, bool isCh4Selected);

    // The last rendered frame (what paint() draws); for tests and benchmarks.
    const QImage& renderedFrame() const { return buffer; }
    // Renders the current view into the frame now instead of at the next tick.
    void renderNow();
    // The off-screen plot, for tests and benchmarks that inspect it.
    QCustomPlot* customPlot() const { return plot; }
    double followingWindowSec() const { return visibleWindowSec; }
    bool isFollowing() const { return shouldRefreshPlot; }
    int refreshIntervalMs() const { return refreshTimer.isActive() ? refreshTimer.interval() : 0; }

signals:
    void graphNameChanged();
    void axisUnitChanged();
    void precisionChanged();
    void themeIndexChanged();
    void minValueChanged();
    void maxValueChanged();
    void isAutoScaleEnabledChanged();
    void isPlottingActiveChanged();
    void labelPositionChanged(QPoint aNewPoint, QString graphName, QString valueX, QString valueY,
                              bool isVisible);
    void shouldLabelBeVisibleChanged();
    // The signal list's own entry was retranslated; the graphs' names are the file's.
    void signalNamesModelChanged();
    // A loaded recording held rows or values that could not be read; the page shows it the
    // way the controller's warnings are shown.
    void showWarningMessage(QString aTitle, QString aMessage);

public slots:
    void configureGraphProperties();
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    // Items are not told of a language change; the application is.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupSignal1Graph();
    void setupSignal2Graph();
    void setupSignal3Graph();
    void setupSignal4Graph();
    void setupSignalAllFourGraph();
    void setupPostProcessingGraph();
    void setupSingleChannel(const QColor& pen, double yLower, const QColor& tracerColor);
    void setupSetCommon(bool withLegend, bool legendVisible);
    void setupCommonForAllGraphs();
    void applyAxisUnit();
    void applyThemeColors();

    QCPGraph* addPlotGraph(const QColor& pen);
    void appendLivePoint(int graphIndex, double x, double y);
    void onRefreshTick();
    void onXRangeChanged(const QCPRange& newRange);
    void routeMouseEvents(QMouseEvent* event);
    bool isThereDataInGraphs() const;
    // Joins the value ranges of the visible graphs' points inside the current key range.
    bool visibleValueRange(QCPRange& joined) const;
    // False, leaving min and max alone, when the graph holds no value.
    bool findMinMax(QCPGraph* graph, double& min, double& max) const;
    void continueProcessingCSVFile(const QString& aCSVFilePath, const QString& ch1Name,
                                   const QString& ch2Name, const QString& ch3Name,
                                   const QString& ch4Name, bool isCh1Selected, bool isCh2Selected,
                                   bool isCh3Selected, bool isCh4Selected);
    void reportUnreadableData(const QString& path, const kolix::plot::CsvRecording& recording);
    // Tells why a recording was not loaded; the plot keeps what it shows.
    void refuseRecording(const QString& why);
    static QString numberText(double value);

    // Replaces the library's replot: the widget is never shown, so its own buffers would only
    // be drawn for nothing. Coalesced to one render per event-loop pass.
    void scheduleRender();
    void markDirty();
    // Renders a changed picture, but only while someone can see it: the frame of a hidden item
    // waits until it is shown again.
    void renderIfShown();
    bool isShown() const;
    void onShownChanged();
    // Moves the view so that the newest sample sits just left of the right edge.
    void followNewest();
    // The tick runs only while it has something to do: the item is shown, and it follows the
    // data or holds a changed picture. A thousand samples a second would otherwise keep five
    // timers waking the program for nothing.
    void updateRefreshTimer();

    QCustomPlot* plot = nullptr;
    QImage buffer;
    // The frame before: the scene graph may still hold it while the next one is drawn, and
    // drawing into a frame it holds would copy it first.
    QImage spareFrame;
    bool frameTaken = true;
    QTimer refreshTimer;
    // Empty until the stream's time has reached this item.
    std::optional<double> currentTime;
    double visibleWindowSec;
    QString graphName;
    QString axisUnit;
    int precision = 3;
    int themeIndex = 0;
    bool shouldRefreshPlot = true;
    int zoomAxis = 2;
    QStringList signalNamesModel;
    bool signalNamesEndWithAll = false;
    double minValue = 0.0;
    double maxValue = 0.0;
    QElapsedTimer autoscaleTimer;
    bool isAutoScaleEnabled = true;
    bool isPlottingActive = false;
    bool shouldLabelBeVisible = false;
    QCPItemTracer* tracer = nullptr;
    QFile csvFile;

    // Point storage of each graph, kept at hand: the feed touches it a thousand times a
    // second per graph.
    std::array<kolix::plot::LiveGraphData*, 5> graphData{};

    bool graphSetBuilt = false;
    bool frameDirty = true;
    bool renderQueued = false;
    bool autoscaling = false; // the live feed is rescaling the value axis
};
