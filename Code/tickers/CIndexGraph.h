#pragma once
// The index graph (window kind 13): the day's course of the indices chosen in its panel, from
// their stored values, growing with every index broadcast. The user sets the time window, zooms
// by dragging and returns by double-clicking, changes colours, hides the panel and the caption,
// and sets the opacity; all of that persists in "INDEXGRAPH".
#include "tickers/CGraph.h"
#include "core/ColourRecords.h"
#include "platform/KzWindow.h"

#include <QDateTime>
#include <QImage>
#include <QWidget>
#include <map>
#include <optional>
#include <vector>

class QDateTimeEdit;
class QListWidget;
class QPushButton;

class CIndexGraph : public QWidget, public KzWindow, public IColourWindow {
    Q_OBJECT
public:
    // The panel's usual width and its list's; both grow when an index name needs more room.
    static constexpr int kPanelWidth = 115;
    static constexpr int kListWidth = 100;
    static constexpr uint8_t kDefaultOpacity = 200;

    struct SERIES {
        int position = -1;
        QString name;
        QColor colour;
        float reference = 0.0f; // hundredths
    };

    CIndexGraph();
    ~CIndexGraph() override;

    // Opens (creating once) the graph of the session and charts `name` when given.
    static CIndexGraph* Open(const QString& name = QString());

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void BuildIndexList();
    // Charts the index of one list position (replacing what was charted).
    void SelectPosition(int position);
    void ShowSelectedSeries();
    void OpenIndex(const QString& name);
    // A converted index broadcast (processor order).
    void OnIndexData(const unsigned char* message, size_t length);
    // Chart seconds (GRAPHPOINT) of a wall-clock time of the exchange and back.
    static int64_t WallToGraph(const QDateTime& wall);
    static QDateTime GraphToWall(int64_t graph);
    // Today's date on the exchange's clock at `secondsOfDay`, in chart seconds.
    static int64_t TodayAt(int secondsOfDay);
    void SetTimeWindow(int64_t from, int64_t to);
    void Refresh();
    // Zoom between two pixel columns of the chart as last drawn; back to the time before zooming.
    void ZoomToSelection(QPoint press, QPoint release);
    void ZoomBack();
    // Gives a list position a colour unless another position has it already.
    bool SetPositionColour(int position, QColor colour);
    bool IsColourInUse(QColor colour) const;
    void SetOpacityValue(int opacity);
    void SetPanelWanted(bool wanted);

    QString SettingsText() const;
    bool ApplySettingsText(const QString& text);
    // The chart's background picture, a BMP bitmap file named only by the settings; colours
    // applied to the window drop it.
    QString PicturePath() const { return m_strPicture; }
    void ApplyColours();
    // The picture of a bitmap file: only a file that begins with "BM" and whose size field
    // (bytes 2-5) is its length is taken; `source` gets the size the file's header gives (450 x
    // 500 for the old 12-byte header). A null image when the file is refused or unreadable.
    static QImage ReadBitmapFile(const QString& path, QSize* source);
    static constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;

    // The chart as it would be painted now, for checks and pictures.
    QImage Render();
    CGraph& Graph() { return m_graph; }
    const std::map<QString, SERIES>& Charted() const { return m_charted; }
    int64_t From() const { return m_from; }
    int64_t To() const { return m_to; }
    bool Zoomed() const { return m_zoomed; }
    int Opacity() const { return m_opacity; }
    QColor PositionColour(int position) const;
    QListWidget* List() const { return m_list; }
    bool PanelShown() const;
    int PanelWidth() const;

    // The colour block: panel background, chart background, axis line, axis ticks, panel text.
    COLOR_INDEX_GRAPH m_Colours{KzRgb(0, 0, 0), KzRgb(255, 255, 255), KzRgb(0, 0, 0), KzRgb(0, 0, 0),
                                KzRgb(255, 255, 255)};
    void* ColourBlock() override { return &m_Colours; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void LoadSeries(const SERIES& s);
    void PaintInto(QPainter& p, const QSize& size);
    void LayoutControls();
    void ReadTimesFromControls();

    CGraph m_graph;
    QListWidget* m_list = nullptr;
    QDateTimeEdit* m_start = nullptr;
    QDateTimeEdit* m_end = nullptr;
    QPushButton* m_exit = nullptr;
    std::map<QString, SERIES> m_charted;
    std::vector<QColor> m_positionColours;  // one per list position, however many
    std::vector<float> m_positionReferences;
    int64_t m_from = 0, m_to = 0;
    std::optional<int64_t> m_savedFrom, m_savedTo;
    bool m_zoomed = false;
    bool m_firstZoom = true;
    int m_opacity = kDefaultOpacity;
    bool m_panelWanted = true;
    QString m_lastSelected;
    std::optional<QPoint> m_press;
    QPoint m_dragTo;
    QImage m_lastPicture;
    QString m_strPicture;
    // Shown once already (it keeps its place from then on), or placed by the saved settings.
    bool m_bPlaced = false;
    bool m_bPlacedBySettings = false;
};

// The palette of list positions 0 to 19.
QColor IndexGraphPalette(int position);
