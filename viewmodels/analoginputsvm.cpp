/*
 * Implements the analog inputs page's view model as a thin relay: each invokable passes a page
 * edit to one MainWindow method, and the constructor re-emits controller signals as this object's
 * own. Live readings arrive through newAnalogInputValuesAvailable, are cached in m_values by
 * storeLiveValues, and are read back by the chN property getters. Apart from those four strings
 * the object keeps no device state, so connection status and the settings manager are fetched from
 * the controller at call time.
 */
#include "analoginputsvm.h"

#include "controller/mainwindow.h"
#include "protocol/device_command.h"

#include <QDebug>

// Qt removes each connection when either object is deleted, so a view model destroyed with its
// page stops receiving controller signals without any explicit disconnect.
AnalogInputsVM::AnalogInputsVM(MainWindow& controller) : m_controller(&controller)
{
    // Signal-to-slot: the four strings pass through storeLiveValues so that only the channels that
    // changed notify.
    connect(m_controller, &MainWindow::newAnalogInputValuesAvailable, this,
            &AnalogInputsVM::storeLiveValues);
    // Signal-to-signal connections: the controller's notification is re-emitted unchanged to
    // whatever the page binds on this object.
    connect(m_controller, &MainWindow::flashWriteCompleted, this,
            &AnalogInputsVM::flashWriteCompleted);
    connect(m_controller, &MainWindow::configurationProcessingCompleted, this,
            &AnalogInputsVM::configurationProcessingCompleted);
    connect(m_controller, &MainWindow::isDeviceConnectedChanged, this,
            &AnalogInputsVM::isDeviceConnectedChanged);
}

AnalogInputsVM::~AnalogInputsVM()
{
    qInfo() << "DTOR --> AnalogInputsVM, COMPLETED";
}

bool AnalogInputsVM::isDeviceConnected() const
{
    return m_controller->isDeviceConnected();
}

SettingsManager* AnalogInputsVM::settingsManager() const
{
    return m_controller->getSettingsManager();
}

QStringList AnalogInputsVM::getRange(uchar aChannel, uchar aDataType)
{
    return m_controller->set_range_newGUI(aChannel, aDataType);
}

// QML numbers arrive as int and double and are narrowed to the controller's uchar and float, so a
// channel or type outside 0..255 is reduced modulo 256 by the cast.
int AnalogInputsVM::autoRangeIndex(int aChannel, int aDataType, double aVref)
{
    return m_controller->autoRangeIndexFor(
        static_cast<uchar>(aChannel), static_cast<uchar>(aDataType), static_cast<float>(aVref));
}

// The channel here is 1-based (1..4), unlike the 0-based indexes of the other setters; any other
// value sends nothing.
void AnalogInputsVM::notifyDeviceAboutTheChange(uchar aChannel, uchar aDataType)
{
    switch (aChannel) {
    case 1:
        m_controller->sendCommandToDevice_SetAnalogInput1InputType(aDataType);
        break;
    case 2:
        m_controller->sendCommandToDevice_SetAnalogInput2InputType(aDataType);
        break;
    case 3:
        m_controller->sendCommandToDevice_SetAnalogInput3InputType(aDataType);
        break;
    case 4:
        m_controller->sendCommandToDevice_SetAnalogInput4InputType(aDataType);
        break;
    default:
        break;
    }
}

// aIndex is 0-based, and the controller receives the mask of the 1-based channel, e.g. index 2
// gives channelMask(3); indexes outside 0..3 are dropped.
void AnalogInputsVM::tareButtonPressed(int aIndex, bool isChecked)
{
    if (aIndex < 0 || aIndex > 3) {
        return;
    }
    m_controller->onTarePushButtonClicked(kolix::protocol::channelMask(aIndex + 1), isChecked);
}

void AnalogInputsVM::notifyDeviceAboutBridgeTypeChange(int channelIndex, int currentIndex)
{
    m_controller->onBridgeTypeComboBoxCurrentIndexChanged(channelIndex, currentIndex);
}

void AnalogInputsVM::notifyDeviceAboutRTDorThermoIndexChange(int channelIndex, int currentIndex)
{
    // The controller takes the combo index first and the channel second, the reverse of this
    // method's order; the setters below swap their arguments the same way.
    m_controller->onTypeComboboxCurrentIndexChanged(currentIndex, channelIndex);
}

void AnalogInputsVM::notifyDeviceAboutRangeCurrentIndexChange(int channelIndex, int currentIndex)
{
    m_controller->onRangeComboBoxCurrentIndexChanged(currentIndex, channelIndex);
}

void AnalogInputsVM::notifyDeviceAboutStrainTypeCurrentIndexChange(int channelIndex,
                                                                   int currentIndex)
{
    m_controller->onStrainTypeComboBoxCurrentIndexChanged(currentIndex, channelIndex);
}

void AnalogInputsVM::notifyDeviceAboutCurrentResistorValueChange(int channelIndex,
                                                                 QString aResistorValue)
{
    m_controller->onResistorLineEditTextChanged(aResistorValue, channelIndex);
}

void AnalogInputsVM::notifyDeviceAboutGaugeFactorChange(int channelIndex, QString aGaugeValue)
{
    m_controller->onGaugeLineEditTextChanged(aGaugeValue, channelIndex);
}

void AnalogInputsVM::notifyDeviceAboutTransverseStrainChange(int channelIndex,
                                                             QString aTransverseValue)
{
    m_controller->onTraverseLineEditTextChanged(aTransverseValue, channelIndex);
}

void AnalogInputsVM::requestToSaveToPermanentMemory()
{
    // The same flash write the settings page triggers; completion comes back through
    // flashWriteCompleted.
    m_controller->on_write_flash_pushButton_clicked();
}

void AnalogInputsVM::storeLiveValues(const QString& ch1, const QString& ch2, const QString& ch3,
                                     const QString& ch4)
{
    // Only a channel whose text changed is announced, so its field alone re-renders.
    auto store = [this](QString& stored, const QString& incoming,
                        void (AnalogInputsVM::*changed)()) {
        // Comparing before assigning means a repeated identical reading emits nothing, e.g.
        // "1.234" arriving twice on channel 1 emits ch1ValueChanged once.
        if (stored != incoming) {
            stored = incoming;
            // The member-function pointer picks which of the four NOTIFY signals fires for this
            // slot.
            emit(this->*changed)();
        }
    };
    // Element k of m_values pairs with signal ch(k+1)ValueChanged and getter ch(k+1)Value, so the
    // order here must match the getters in the header.
    store(m_values[0], ch1, &AnalogInputsVM::ch1ValueChanged);
    store(m_values[1], ch2, &AnalogInputsVM::ch2ValueChanged);
    store(m_values[2], ch3, &AnalogInputsVM::ch3ValueChanged);
    store(m_values[3], ch4, &AnalogInputsVM::ch4ValueChanged);
}
