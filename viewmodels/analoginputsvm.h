/*
 * Declares the analog inputs view model that QML pages receive from AppVMProvider. It exposes four
 * read-only channel strings and the connection state as properties, and invokable methods that
 * relay page edits to MainWindow. The channel properties change only through the private
 * storeLiveValues, which the constructor connects to the controller; flashWriteCompleted and
 * configurationProcessingCompleted carry no data and are re-emitted controller signals.
 */
#pragma once

#include "settings/settingsmanager.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// A forward declaration is enough because the class holds only a pointer; the source file includes
// the full controller.
class MainWindow;

// The analog inputs page's link to the controller: range lists, input settings sent to the
// device, tare, and the four live values.
class AnalogInputsVM : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Do not create AnalogInputsVM in QML, use AppVMProvider instead.")
    Q_PROPERTY(QString ch1Value READ ch1Value NOTIFY ch1ValueChanged)
    Q_PROPERTY(QString ch2Value READ ch2Value NOTIFY ch2ValueChanged)
    Q_PROPERTY(QString ch3Value READ ch3Value NOTIFY ch3ValueChanged)
    Q_PROPERTY(QString ch4Value READ ch4Value NOTIFY ch4ValueChanged)
    Q_PROPERTY(bool isDeviceConnected READ isDeviceConnected NOTIFY isDeviceConnectedChanged)

public:
    // Keeps the controller's address, so the controller must outlive the view model for as long as
    // its methods can be called.
    explicit AnalogInputsVM(MainWindow& controller);
    ~AnalogInputsVM() override;

    QString ch1Value() const { return m_values[0]; }
    QString ch2Value() const { return m_values[1]; }
    QString ch3Value() const { return m_values[2]; }
    QString ch4Value() const { return m_values[3]; }
    bool isDeviceConnected() const;

    Q_INVOKABLE SettingsManager* settingsManager() const;
    Q_INVOKABLE QStringList getRange(uchar aChannel, uchar aDataType);
    Q_INVOKABLE int autoRangeIndex(int aChannel, int aDataType, double aVref);
    // aChannel is 1-based here, while the setters below take a 0-based channelIndex.
    Q_INVOKABLE void notifyDeviceAboutTheChange(uchar aChannel, uchar aDataType);
    // aIndex is the 0-based channel, 0..3.
    Q_INVOKABLE void tareButtonPressed(int aIndex, bool isChecked);
    Q_INVOKABLE void notifyDeviceAboutBridgeTypeChange(int channelIndex, int currentIndex);
    Q_INVOKABLE void notifyDeviceAboutRTDorThermoIndexChange(int channelIndex, int currentIndex);
    Q_INVOKABLE void notifyDeviceAboutRangeCurrentIndexChange(int channelIndex, int currentIndex);
    Q_INVOKABLE void notifyDeviceAboutStrainTypeCurrentIndexChange(int channelIndex,
                                                                   int currentIndex);
    Q_INVOKABLE void notifyDeviceAboutCurrentResistorValueChange(int channelIndex,
                                                                 QString aResistorValue);
    Q_INVOKABLE void notifyDeviceAboutGaugeFactorChange(int channelIndex, QString aGaugeValue);
    Q_INVOKABLE void notifyDeviceAboutTransverseStrainChange(int channelIndex,
                                                             QString aTransverseValue);
    Q_INVOKABLE void requestToSaveToPermanentMemory();

signals:
    void ch1ValueChanged();
    void ch2ValueChanged();
    void ch3ValueChanged();
    void ch4ValueChanged();
    void isDeviceConnectedChanged();
    void flashWriteCompleted();
    void configurationProcessingCompleted();

private:
    // Reached only through the constructor's connection; QML cannot call it.
    void storeLiveValues(const QString& ch1, const QString& ch2, const QString& ch3,
                         const QString& ch4);

    // Not owned; set from a reference, so it is non-null after construction.
    MainWindow* m_controller;
    // Last strings received, index 0 for channel 1; empty until the first reading arrives.
    QString m_values[4];
};
