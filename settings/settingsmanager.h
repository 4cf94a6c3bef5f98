/*
 * Declares the program's single settings holder, a QObject in which each member backs one
 * notifying property and one row of the settings table. Construction runs in two steps. A static
 * inspection of the working ini path first decides, before the store opens it, whether the file is
 * read, moved aside or left unwritten. A private constructor then takes that result, opens the
 * store on the chosen path, writes every table default through the setters, and ties each input's
 * enable signal to its recording selection. The loading flag holds that tie back while a store is
 * read, so a file's values are taken as they stand.
 */
#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>

// The one settings object of the program: every per-channel input setting, the recording
// selection, the device-wide and the user-interface settings, each a notifying property.
// Setters store and notify only when the value really changes, so a page may write back
// what it shows without a loop. Persistence is the settings ini file (see settings_table.h
// for the keys, groups and defaults).
class SettingsManager : public QObject
{
    Q_OBJECT
    // clang-format off
    Q_PROPERTY(int ain_type_1 READ ain_type_1 WRITE set_ain_type_1 NOTIFY ain_type_1Changed)
    Q_PROPERTY(int ain_type_2 READ ain_type_2 WRITE set_ain_type_2 NOTIFY ain_type_2Changed)
    Q_PROPERTY(int ain_type_3 READ ain_type_3 WRITE set_ain_type_3 NOTIFY ain_type_3Changed)
    Q_PROPERTY(int ain_type_4 READ ain_type_4 WRITE set_ain_type_4 NOTIFY ain_type_4Changed)
    Q_PROPERTY(bool ain_enable_1 READ ain_enable_1 WRITE set_ain_enable_1 NOTIFY ain_enable_1Changed)
    Q_PROPERTY(bool ain_enable_2 READ ain_enable_2 WRITE set_ain_enable_2 NOTIFY ain_enable_2Changed)
    Q_PROPERTY(bool ain_enable_3 READ ain_enable_3 WRITE set_ain_enable_3 NOTIFY ain_enable_3Changed)
    Q_PROPERTY(bool ain_enable_4 READ ain_enable_4 WRITE set_ain_enable_4 NOTIFY ain_enable_4Changed)
    Q_PROPERTY(int ain_range_1 READ ain_range_1 WRITE set_ain_range_1 NOTIFY ain_range_1Changed)
    Q_PROPERTY(int ain_range_2 READ ain_range_2 WRITE set_ain_range_2 NOTIFY ain_range_2Changed)
    Q_PROPERTY(int ain_range_3 READ ain_range_3 WRITE set_ain_range_3 NOTIFY ain_range_3Changed)
    Q_PROPERTY(int ain_range_4 READ ain_range_4 WRITE set_ain_range_4 NOTIFY ain_range_4Changed)
    Q_PROPERTY(QString an_in1_name READ an_in1_name WRITE set_an_in1_name NOTIFY an_in1_nameChanged)
    Q_PROPERTY(QString an_in2_name READ an_in2_name WRITE set_an_in2_name NOTIFY an_in2_nameChanged)
    Q_PROPERTY(QString an_in3_name READ an_in3_name WRITE set_an_in3_name NOTIFY an_in3_nameChanged)
    Q_PROPERTY(QString an_in4_name READ an_in4_name WRITE set_an_in4_name NOTIFY an_in4_nameChanged)
    Q_PROPERTY(QString an_in1_unit READ an_in1_unit WRITE set_an_in1_unit NOTIFY an_in1_unitChanged)
    Q_PROPERTY(QString an_in2_unit READ an_in2_unit WRITE set_an_in2_unit NOTIFY an_in2_unitChanged)
    Q_PROPERTY(QString an_in3_unit READ an_in3_unit WRITE set_an_in3_unit NOTIFY an_in3_unitChanged)
    Q_PROPERTY(QString an_in4_unit READ an_in4_unit WRITE set_an_in4_unit NOTIFY an_in4_unitChanged)
    Q_PROPERTY(QString xmin_range_1 READ xmin_range_1 WRITE set_xmin_range_1 NOTIFY xmin_range_1Changed)
    Q_PROPERTY(QString xmin_range_2 READ xmin_range_2 WRITE set_xmin_range_2 NOTIFY xmin_range_2Changed)
    Q_PROPERTY(QString xmin_range_3 READ xmin_range_3 WRITE set_xmin_range_3 NOTIFY xmin_range_3Changed)
    Q_PROPERTY(QString xmin_range_4 READ xmin_range_4 WRITE set_xmin_range_4 NOTIFY xmin_range_4Changed)
    Q_PROPERTY(QString xmax_range_1 READ xmax_range_1 WRITE set_xmax_range_1 NOTIFY xmax_range_1Changed)
    Q_PROPERTY(QString xmax_range_2 READ xmax_range_2 WRITE set_xmax_range_2 NOTIFY xmax_range_2Changed)
    Q_PROPERTY(QString xmax_range_3 READ xmax_range_3 WRITE set_xmax_range_3 NOTIFY xmax_range_3Changed)
    Q_PROPERTY(QString xmax_range_4 READ xmax_range_4 WRITE set_xmax_range_4 NOTIFY xmax_range_4Changed)
    Q_PROPERTY(QString ymin_range_1 READ ymin_range_1 WRITE set_ymin_range_1 NOTIFY ymin_range_1Changed)
    Q_PROPERTY(QString ymin_range_2 READ ymin_range_2 WRITE set_ymin_range_2 NOTIFY ymin_range_2Changed)
    Q_PROPERTY(QString ymin_range_3 READ ymin_range_3 WRITE set_ymin_range_3 NOTIFY ymin_range_3Changed)
    Q_PROPERTY(QString ymin_range_4 READ ymin_range_4 WRITE set_ymin_range_4 NOTIFY ymin_range_4Changed)
    Q_PROPERTY(QString ymax_range_1 READ ymax_range_1 WRITE set_ymax_range_1 NOTIFY ymax_range_1Changed)
    Q_PROPERTY(QString ymax_range_2 READ ymax_range_2 WRITE set_ymax_range_2 NOTIFY ymax_range_2Changed)
    Q_PROPERTY(QString ymax_range_3 READ ymax_range_3 WRITE set_ymax_range_3 NOTIFY ymax_range_3Changed)
    Q_PROPERTY(QString ymax_range_4 READ ymax_range_4 WRITE set_ymax_range_4 NOTIFY ymax_range_4Changed)
    Q_PROPERTY(QString resistor_1 READ resistor_1 WRITE set_resistor_1 NOTIFY resistor_1Changed)
    Q_PROPERTY(QString resistor_2 READ resistor_2 WRITE set_resistor_2 NOTIFY resistor_2Changed)
    Q_PROPERTY(QString resistor_3 READ resistor_3 WRITE set_resistor_3 NOTIFY resistor_3Changed)
    Q_PROPERTY(QString resistor_4 READ resistor_4 WRITE set_resistor_4 NOTIFY resistor_4Changed)
    Q_PROPERTY(int rtd_type_1 READ rtd_type_1 WRITE set_rtd_type_1 NOTIFY rtd_type_1Changed)
    Q_PROPERTY(int rtd_type_2 READ rtd_type_2 WRITE set_rtd_type_2 NOTIFY rtd_type_2Changed)
    Q_PROPERTY(int rtd_type_3 READ rtd_type_3 WRITE set_rtd_type_3 NOTIFY rtd_type_3Changed)
    Q_PROPERTY(int rtd_type_4 READ rtd_type_4 WRITE set_rtd_type_4 NOTIFY rtd_type_4Changed)
    Q_PROPERTY(int bridge_type_1 READ bridge_type_1 WRITE set_bridge_type_1 NOTIFY bridge_type_1Changed)
    Q_PROPERTY(int bridge_type_2 READ bridge_type_2 WRITE set_bridge_type_2 NOTIFY bridge_type_2Changed)
    Q_PROPERTY(int bridge_type_3 READ bridge_type_3 WRITE set_bridge_type_3 NOTIFY bridge_type_3Changed)
    Q_PROPERTY(int bridge_type_4 READ bridge_type_4 WRITE set_bridge_type_4 NOTIFY bridge_type_4Changed)
    Q_PROPERTY(bool record_enable READ record_enable WRITE set_record_enable NOTIFY record_enableChanged)
    Q_PROPERTY(bool save_type READ save_type WRITE set_save_type NOTIFY save_typeChanged)
    Q_PROPERTY(bool save_ain1_enable READ save_ain1_enable WRITE set_save_ain1_enable NOTIFY save_ain1_enableChanged)
    Q_PROPERTY(bool save_ain2_enable READ save_ain2_enable WRITE set_save_ain2_enable NOTIFY save_ain2_enableChanged)
    Q_PROPERTY(bool save_ain3_enable READ save_ain3_enable WRITE set_save_ain3_enable NOTIFY save_ain3_enableChanged)
    Q_PROPERTY(bool save_ain4_enable READ save_ain4_enable WRITE set_save_ain4_enable NOTIFY save_ain4_enableChanged)
    Q_PROPERTY(bool save_din_enable READ save_din_enable WRITE set_save_din_enable NOTIFY save_din_enableChanged)
    Q_PROPERTY(bool save_dout_enable READ save_dout_enable WRITE set_save_dout_enable NOTIFY save_dout_enableChanged)
    Q_PROPERTY(bool save_encoder_enable READ save_encoder_enable WRITE set_save_encoder_enable NOTIFY save_encoder_enableChanged)
    Q_PROPERTY(bool save_temperature_enable READ save_temperature_enable WRITE set_save_temperature_enable NOTIFY save_temperature_enableChanged)
    Q_PROPERTY(bool digital_in_enable READ digital_in_enable WRITE set_digital_in_enable NOTIFY digital_in_enableChanged)
    Q_PROPERTY(bool digital_out_enable READ digital_out_enable WRITE set_digital_out_enable NOTIFY digital_out_enableChanged)
    Q_PROPERTY(bool encoder_enable READ encoder_enable WRITE set_encoder_enable NOTIFY encoder_enableChanged)
    Q_PROPERTY(bool tare_status_1 READ tare_status_1 WRITE set_tare_status_1 NOTIFY tare_status_1Changed)
    Q_PROPERTY(bool tare_status_2 READ tare_status_2 WRITE set_tare_status_2 NOTIFY tare_status_2Changed)
    Q_PROPERTY(bool tare_status_3 READ tare_status_3 WRITE set_tare_status_3 NOTIFY tare_status_3Changed)
    Q_PROPERTY(bool tare_status_4 READ tare_status_4 WRITE set_tare_status_4 NOTIFY tare_status_4Changed)
    Q_PROPERTY(bool enable_10V READ enable_10V WRITE set_enable_10V NOTIFY enable_10VChanged)
    Q_PROPERTY(int sensor_V READ sensor_V WRITE set_sensor_V NOTIFY sensor_VChanged)
    Q_PROPERTY(int freq_sel READ freq_sel WRITE set_freq_sel NOTIFY freq_selChanged)
    Q_PROPERTY(int significant_digit READ significant_digit WRITE set_significant_digit NOTIFY significant_digitChanged)
    Q_PROPERTY(int appLanguage READ appLanguage WRITE set_appLanguage NOTIFY appLanguageChanged)
    Q_PROPERTY(int ui_fontSizeMultiplier READ ui_fontSizeMultiplier WRITE set_ui_fontSizeMultiplier NOTIFY ui_fontSizeMultiplierChanged)
    Q_PROPERTY(QString ui_fontFamily READ ui_fontFamily WRITE set_ui_fontFamily NOTIFY ui_fontFamilyChanged)
    Q_PROPERTY(int ui_themeIndex READ ui_themeIndex WRITE set_ui_themeIndex NOTIFY ui_themeIndexChanged)
    Q_PROPERTY(int strain_type_1 READ strain_type_1 WRITE set_strain_type_1 NOTIFY strain_type_1Changed)
    Q_PROPERTY(int strain_type_2 READ strain_type_2 WRITE set_strain_type_2 NOTIFY strain_type_2Changed)
    Q_PROPERTY(int strain_type_3 READ strain_type_3 WRITE set_strain_type_3 NOTIFY strain_type_3Changed)
    Q_PROPERTY(int strain_type_4 READ strain_type_4 WRITE set_strain_type_4 NOTIFY strain_type_4Changed)
    Q_PROPERTY(QString gauge_1 READ gauge_1 WRITE set_gauge_1 NOTIFY gauge_1Changed)
    Q_PROPERTY(QString gauge_2 READ gauge_2 WRITE set_gauge_2 NOTIFY gauge_2Changed)
    Q_PROPERTY(QString gauge_3 READ gauge_3 WRITE set_gauge_3 NOTIFY gauge_3Changed)
    Q_PROPERTY(QString gauge_4 READ gauge_4 WRITE set_gauge_4 NOTIFY gauge_4Changed)
    Q_PROPERTY(QString traverse_1 READ traverse_1 WRITE set_traverse_1 NOTIFY traverse_1Changed)
    Q_PROPERTY(QString traverse_2 READ traverse_2 WRITE set_traverse_2 NOTIFY traverse_2Changed)
    Q_PROPERTY(QString traverse_3 READ traverse_3 WRITE set_traverse_3 NOTIFY traverse_3Changed)
    Q_PROPERTY(QString traverse_4 READ traverse_4 WRITE set_traverse_4 NOTIFY traverse_4Changed)
    Q_PROPERTY(int digital_filter_1 READ digital_filter_1 WRITE set_digital_filter_1 NOTIFY digital_filter_1Changed)
    Q_PROPERTY(int digital_filter_2 READ digital_filter_2 WRITE set_digital_filter_2 NOTIFY digital_filter_2Changed)
    Q_PROPERTY(int digital_filter_3 READ digital_filter_3 WRITE set_digital_filter_3 NOTIFY digital_filter_3Changed)
    Q_PROPERTY(int digital_filter_4 READ digital_filter_4 WRITE set_digital_filter_4 NOTIFY digital_filter_4Changed)
    // clang-format on

public:
    // What the start found wrong with the working file, for the user to be told once.
    struct WorkingFileProblem
    {
        // The inspection sets Unreadable or NotWritable, or leaves None. An unreadable file that
        // could not be renamed aside ends as NotWritable, not Unreadable, because it is still in
        // the store's way.
        enum class Kind
        {
            // The default, and what the inspection leaves for an empty path or for a file that is
            // both readable and writable.
            None,
            // keptAs then holds the aside path: the ini path plus ".unreadable" for a long binary
            // value, or plus ".too-large" for every other refusal.
            Unreadable,  // moved aside unread; the program starts with the defaults
            // inspectWorkingFile never sets this kind.
            Damaged,     // settings were missing from it and took their defaults
            // Set for a folder at the path, for a readable file the write check refuses, and for a
            // refused file the rename could not move. In the last case the store path is emptied
            // as well.
            NotWritable, // the settings cannot be saved there
        };
        // Can be tested on its own before any other field is read; None means there is nothing to
        // tell the user.
        Kind kind = Kind::None;
        // Set to the given ini path before any check, even when that path is empty or nothing is
        // wrong, so a message can always name the file.
        QString path;
        // Any older file at the aside name is removed before the rename, so only the most recently
        // refused file is kept.
        QString keptAs; // the unreadable file moved aside, or the copy of the damaged one
        bool settingsMissing = false;   // some took their defaults for that
        QStringList unreadableSettings; // keys whose values did not read as theirs
    };

    // Delegates to the private constructor with the result of inspectWorkingFile, so the check and
    // any move aside happen before the QSettings member opens the file. An empty path skips every
    // check and leaves the problem at None.
    SettingsManager(const QString& iniPath, QObject* parent);
    ~SettingsManager() override;

    // The working ini file given to the constructor.
    void loadSettings();
    // Whether the file was written; the store itself reports nothing.
    bool saveSettings();
    // Configuration export and import at a path the user picked.
    void loadSettings(const QString& path);
    // Takes the QSettings format for the store at the user's path, whereas the working file is
    // always opened in the ini format.
    bool saveSettings(const QString& path, QSettings::Format format);
    // Works on a store the caller has opened and still owns; only a reference is taken.
    void loadSettings(QSettings& store);
    // Writes into a store the caller opened and still owns.
    void saveSettings(QSettings& store);

    // Known once the working file has been loaded.
    const WorkingFileProblem& workingFileProblem() const { return m_workingFileProblem; }

    // Each getter returns its member as stored. Every value has gone through its setter, so any
    // rule a setter keeps also holds for what is read here.
    int ain_type_1() const;
    int ain_type_2() const;
    int ain_type_3() const;
    int ain_type_4() const;
    bool ain_enable_1() const;
    bool ain_enable_2() const;
    bool ain_enable_3() const;
    bool ain_enable_4() const;
    int ain_range_1() const;
    int ain_range_2() const;
    int ain_range_3() const;
    int ain_range_4() const;
    // These return text already cut by channelText to the protocol's name or unit length, because
    // their setters apply that cut on every write, the constructor's defaults included.
    QString an_in1_name() const;
    QString an_in2_name() const;
    QString an_in3_name() const;
    QString an_in4_name() const;
    QString an_in1_unit() const;
    QString an_in2_unit() const;
    QString an_in3_unit() const;
    QString an_in4_unit() const;
    // The axis limits are held as text, so a limit reads back exactly as it was stored. The length
    // and number limits of the table's rows are applied where a file is read, not in these
    // accessors.
    QString xmin_range_1() const;
    QString xmin_range_2() const;
    QString xmin_range_3() const;
    QString xmin_range_4() const;
    QString xmax_range_1() const;
    QString xmax_range_2() const;
    QString xmax_range_3() const;
    QString xmax_range_4() const;
    QString ymin_range_1() const;
    QString ymin_range_2() const;
    QString ymin_range_3() const;
    QString ymin_range_4() const;
    QString ymax_range_1() const;
    QString ymax_range_2() const;
    QString ymax_range_3() const;
    QString ymax_range_4() const;
    QString resistor_1() const;
    QString resistor_2() const;
    QString resistor_3() const;
    QString resistor_4() const;
    int rtd_type_1() const;
    int rtd_type_2() const;
    int rtd_type_3() const;
    int rtd_type_4() const;
    int bridge_type_1() const;
    int bridge_type_2() const;
    int bridge_type_3() const;
    int bridge_type_4() const;
    bool record_enable() const;
    bool save_type() const;
    bool save_ain1_enable() const;
    bool save_ain2_enable() const;
    bool save_ain3_enable() const;
    bool save_ain4_enable() const;
    bool save_din_enable() const;
    bool save_dout_enable() const;
    bool save_encoder_enable() const;
    bool save_temperature_enable() const;
    // These three enables, like the four analogue ones, are watched by the constructor's
    // connections: switching one off outside a load also clears its recording selection.
    bool digital_in_enable() const;
    bool digital_out_enable() const;
    bool encoder_enable() const;
    bool tare_status_1() const;
    bool tare_status_2() const;
    bool tare_status_3() const;
    bool tare_status_4() const;
    bool enable_10V() const;
    int sensor_V() const;
    int freq_sel() const;
    int significant_digit() const;
    int appLanguage() const;
    // Always within 80 to 150, because the setter clamps: 200 is stored as 150 and 50 as 80.
    int ui_fontSizeMultiplier() const;
    QString ui_fontFamily() const;
    // Only 0 or 1. The setter maps any positive index to 1 and zero or any negative index to 0, so
    // 7 reads back as 1 and -3 as 0.
    int ui_themeIndex() const;
    int strain_type_1() const;
    int strain_type_2() const;
    int strain_type_3() const;
    int strain_type_4() const;
    QString gauge_1() const;
    QString gauge_2() const;
    QString gauge_3() const;
    QString gauge_4() const;
    QString traverse_1() const;
    QString traverse_2() const;
    QString traverse_3() const;
    QString traverse_4() const;
    int digital_filter_1() const;
    int digital_filter_2() const;
    int digital_filter_3() const;
    int digital_filter_4() const;

    // Each setter stores the value and emits its change signal only when the new value differs
    // from the current one. A write of the same value is therefore silent and never starts the
    // recording-selection rule.
    void set_ain_type_1(int value);
    void set_ain_type_2(int value);
    void set_ain_type_3(int value);
    void set_ain_type_4(int value);
    // Switching an input off here, outside a load, also calls the matching save setter with false.
    // Switching it on leaves that selection as it was.
    void set_ain_enable_1(bool value);
    void set_ain_enable_2(bool value);
    void set_ain_enable_3(bool value);
    void set_ain_enable_4(bool value);
    void set_ain_range_1(int value);
    void set_ain_range_2(int value);
    void set_ain_range_3(int value);
    void set_ain_range_4(int value);
    // The text is cut by channelText before the comparison, so a longer text whose cut form equals
    // the stored one changes nothing and emits nothing.
    void set_an_in1_name(const QString& value);
    void set_an_in2_name(const QString& value);
    void set_an_in3_name(const QString& value);
    void set_an_in4_name(const QString& value);
    void set_an_in1_unit(const QString& value);
    void set_an_in2_unit(const QString& value);
    void set_an_in3_unit(const QString& value);
    void set_an_in4_unit(const QString& value);
    // Stored as given; the only check is whether the text differs. Null and empty texts count as
    // equal, so neither replaces the other.
    void set_xmin_range_1(const QString& value);
    void set_xmin_range_2(const QString& value);
    void set_xmin_range_3(const QString& value);
    void set_xmin_range_4(const QString& value);
    void set_xmax_range_1(const QString& value);
    void set_xmax_range_2(const QString& value);
    void set_xmax_range_3(const QString& value);
    void set_xmax_range_4(const QString& value);
    void set_ymin_range_1(const QString& value);
    void set_ymin_range_2(const QString& value);
    void set_ymin_range_3(const QString& value);
    void set_ymin_range_4(const QString& value);
    void set_ymax_range_1(const QString& value);
    void set_ymax_range_2(const QString& value);
    void set_ymax_range_3(const QString& value);
    void set_ymax_range_4(const QString& value);
    void set_resistor_1(const QString& value);
    void set_resistor_2(const QString& value);
    void set_resistor_3(const QString& value);
    void set_resistor_4(const QString& value);
    void set_rtd_type_1(int value);
    void set_rtd_type_2(int value);
    void set_rtd_type_3(int value);
    void set_rtd_type_4(int value);
    void set_bridge_type_1(int value);
    void set_bridge_type_2(int value);
    void set_bridge_type_3(int value);
    void set_bridge_type_4(int value);
    void set_record_enable(bool value);
    void set_save_type(bool value);
    void set_save_ain1_enable(bool value);
    void set_save_ain2_enable(bool value);
    void set_save_ain3_enable(bool value);
    void set_save_ain4_enable(bool value);
    void set_save_din_enable(bool value);
    void set_save_dout_enable(bool value);
    void set_save_encoder_enable(bool value);
    void set_save_temperature_enable(bool value);
    // Like the analogue enables, a change to false outside a load clears the matching save flag
    // for digital in, digital out or the encoder.
    void set_digital_in_enable(bool value);
    void set_digital_out_enable(bool value);
    void set_encoder_enable(bool value);
    void set_tare_status_1(bool value);
    void set_tare_status_2(bool value);
    void set_tare_status_3(bool value);
    void set_tare_status_4(bool value);
    void set_enable_10V(bool value);
    void set_sensor_V(int value);
    void set_freq_sel(int value);
    void set_significant_digit(int value);
    void set_appLanguage(int value);
    // Clamps before comparing: writing 200 over a stored 150 emits nothing, and writing 20 over a
    // stored 80 emits nothing either.
    void set_ui_fontSizeMultiplier(int value);
    void set_ui_fontFamily(const QString& value);
    // Normalises before comparing: writing 5 over a stored 1 emits nothing, while writing 0 over 1
    // stores 0 and emits.
    void set_ui_themeIndex(int value);
    void set_strain_type_1(int value);
    void set_strain_type_2(int value);
    void set_strain_type_3(int value);
    void set_strain_type_4(int value);
    void set_gauge_1(const QString& value);
    void set_gauge_2(const QString& value);
    void set_gauge_3(const QString& value);
    void set_gauge_4(const QString& value);
    void set_traverse_1(const QString& value);
    void set_traverse_2(const QString& value);
    void set_traverse_3(const QString& value);
    void set_traverse_4(const QString& value);
    void set_digital_filter_1(int value);
    void set_digital_filter_2(int value);
    void set_digital_filter_3(int value);
    void set_digital_filter_4(int value);

signals:
    // Each signal carries no value and is emitted only after its member holds the new value, so a
    // listener reads the current value through the getter.
    void ain_type_1Changed();
    void ain_type_2Changed();
    void ain_type_3Changed();
    void ain_type_4Changed();
    // The constructor connects each analogue enable signal to a slot that checks the getter.
    // Unless a load is running, a false reading clears that input's save flag.
    void ain_enable_1Changed();
    void ain_enable_2Changed();
    void ain_enable_3Changed();
    void ain_enable_4Changed();
    void ain_range_1Changed();
    void ain_range_2Changed();
    void ain_range_3Changed();
    void ain_range_4Changed();
    void an_in1_nameChanged();
    void an_in2_nameChanged();
    void an_in3_nameChanged();
    void an_in4_nameChanged();
    void an_in1_unitChanged();
    void an_in2_unitChanged();
    void an_in3_unitChanged();
    void an_in4_unitChanged();
    void xmin_range_1Changed();
    void xmin_range_2Changed();
    void xmin_range_3Changed();
    void xmin_range_4Changed();
    void xmax_range_1Changed();
    void xmax_range_2Changed();
    void xmax_range_3Changed();
    void xmax_range_4Changed();
    void ymin_range_1Changed();
    void ymin_range_2Changed();
    void ymin_range_3Changed();
    void ymin_range_4Changed();
    void ymax_range_1Changed();
    void ymax_range_2Changed();
    void ymax_range_3Changed();
    void ymax_range_4Changed();
    void resistor_1Changed();
    void resistor_2Changed();
    void resistor_3Changed();
    void resistor_4Changed();
    void rtd_type_1Changed();
    void rtd_type_2Changed();
    void rtd_type_3Changed();
    void rtd_type_4Changed();
    void bridge_type_1Changed();
    void bridge_type_2Changed();
    void bridge_type_3Changed();
    void bridge_type_4Changed();
    void record_enableChanged();
    void save_typeChanged();
    void save_ain1_enableChanged();
    void save_ain2_enableChanged();
    void save_ain3_enableChanged();
    void save_ain4_enableChanged();
    void save_din_enableChanged();
    void save_dout_enableChanged();
    void save_encoder_enableChanged();
    void save_temperature_enableChanged();
    // Connected in the same way, clearing save_din_enable, save_dout_enable and
    // save_encoder_enable in turn.
    void digital_in_enableChanged();
    void digital_out_enableChanged();
    void encoder_enableChanged();
    void tare_status_1Changed();
    void tare_status_2Changed();
    void tare_status_3Changed();
    void tare_status_4Changed();
    void enable_10VChanged();
    void sensor_VChanged();
    void freq_selChanged();
    void significant_digitChanged();
    void appLanguageChanged();
    void ui_fontSizeMultiplierChanged();
    void ui_fontFamilyChanged();
    void ui_themeIndexChanged();
    void strain_type_1Changed();
    void strain_type_2Changed();
    void strain_type_3Changed();
    void strain_type_4Changed();
    void gauge_1Changed();
    void gauge_2Changed();
    void gauge_3Changed();
    void gauge_4Changed();
    void traverse_1Changed();
    void traverse_2Changed();
    void traverse_3Changed();
    void traverse_4Changed();
    void digital_filter_1Changed();
    void digital_filter_2Changed();
    void digital_filter_3Changed();
    void digital_filter_4Changed();

private:
    // Carries the inspection's result into the private constructor, so the member initialisers can
    // take the problem, the existence flag and the path to open before the store is built.
    struct WorkingFile
    {
        // Emptied only when a refused file could not be renamed aside; otherwise it is the given
        // ini path.
        QString storePath; // what the working store opens; empty when it must read nothing
        // Copied from the check's exists flag even when the file is then moved aside, so it tells
        // whether anything was at the path at start. It stays false for an empty path.
        bool existed = false;
        WorkingFileProblem problem;
    };
    // Stores the table defaults through the setters first and only then makes the enable
    // connections. The defaults therefore never trigger the clearing rule, whatever their values.
    SettingsManager(const WorkingFile& inspected, QObject* parent);
    // Static, because it must run before any member exists. It may rename the file aside, and it
    // logs every refusal as a warning that names the path.
    static WorkingFile inspectWorkingFile(const QString& iniPath);
    QStringList loadFrom(QSettings& store);
    void keepCopyIfDamaged(const QStringList& unreadable);
    // Each call connects the seven enable signals anew; the constructor makes this call after the
    // defaults are stored.
    void clearRecordingSelectionOfInputsSwitchedOff();

    // Filled first by the inspection; workingFileProblem returns it by reference, so callers see
    // any later change to it.
    WorkingFileProblem m_workingFileProblem;
    bool m_workingFileExisted = false;
    // Opened in the ini format on the inspected store path, only after inspectWorkingFile has run
    // in the delegating constructor. A file refused there has already been moved aside or kept
    // from the store by then.
    QSettings m_settings;
    // Set while a store is being read, so the enable connections leave a loaded recording
    // selection as it stands. While it stays set, switching an input off clears nothing.
    bool m_loading = false;

    // Value-initialised to zero, false or empty, then overwritten by the constructor's pass over
    // the settings table before any caller can read them.
    int m_ain_type_1{};
    int m_ain_type_2{};
    int m_ain_type_3{};
    int m_ain_type_4{};
    bool m_ain_enable_1{};
    bool m_ain_enable_2{};
    bool m_ain_enable_3{};
    bool m_ain_enable_4{};
    int m_ain_range_1{};
    int m_ain_range_2{};
    int m_ain_range_3{};
    int m_ain_range_4{};
    // Always already cut to the protocol's name length, since the setter cuts every text it
    // stores.
    QString m_an_in1_name{};
    QString m_an_in2_name{};
    QString m_an_in3_name{};
    QString m_an_in4_name{};
    // Always already cut to the protocol's unit length, by the same rule as the names.
    QString m_an_in1_unit{};
    QString m_an_in2_unit{};
    QString m_an_in3_unit{};
    QString m_an_in4_unit{};
    QString m_xmin_range_1{};
    QString m_xmin_range_2{};
    QString m_xmin_range_3{};
    QString m_xmin_range_4{};
    QString m_xmax_range_1{};
    QString m_xmax_range_2{};
    QString m_xmax_range_3{};
    QString m_xmax_range_4{};
    QString m_ymin_range_1{};
    QString m_ymin_range_2{};
    QString m_ymin_range_3{};
    QString m_ymin_range_4{};
    QString m_ymax_range_1{};
    QString m_ymax_range_2{};
    QString m_ymax_range_3{};
    QString m_ymax_range_4{};
    QString m_resistor_1{};
    QString m_resistor_2{};
    QString m_resistor_3{};
    QString m_resistor_4{};
    int m_rtd_type_1{};
    int m_rtd_type_2{};
    int m_rtd_type_3{};
    int m_rtd_type_4{};
    int m_bridge_type_1{};
    int m_bridge_type_2{};
    int m_bridge_type_3{};
    int m_bridge_type_4{};
    bool m_record_enable{};
    bool m_save_type{};
    bool m_save_ain1_enable{};
    bool m_save_ain2_enable{};
    bool m_save_ain3_enable{};
    bool m_save_ain4_enable{};
    bool m_save_din_enable{};
    bool m_save_dout_enable{};
    bool m_save_encoder_enable{};
    bool m_save_temperature_enable{};
    bool m_digital_in_enable{};
    bool m_digital_out_enable{};
    bool m_encoder_enable{};
    bool m_tare_status_1{};
    bool m_tare_status_2{};
    bool m_tare_status_3{};
    bool m_tare_status_4{};
    bool m_enable_10V{};
    int m_sensor_V{};
    int m_freq_sel{};
    int m_significant_digit{};
    int m_appLanguage{};
    // The setter keeps this within 80 to 150; the zero here is only its value before the first
    // write.
    int m_ui_fontSizeMultiplier{};
    QString m_ui_fontFamily{};
    // The setter keeps this at 0 or 1; the zero here is also what any non-positive index becomes.
    int m_ui_themeIndex{};
    int m_strain_type_1{};
    int m_strain_type_2{};
    int m_strain_type_3{};
    int m_strain_type_4{};
    QString m_gauge_1{};
    QString m_gauge_2{};
    QString m_gauge_3{};
    QString m_gauge_4{};
    QString m_traverse_1{};
    QString m_traverse_2{};
    QString m_traverse_3{};
    QString m_traverse_4{};
    int m_digital_filter_1{};
    int m_digital_filter_2{};
    int m_digital_filter_3{};
    int m_digital_filter_4{};
};
