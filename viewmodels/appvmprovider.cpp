/*
 * Builds every page view model the same way through one helper: construct it on the shared
 * controller, then hand ownership to the JavaScript engine so the QML side, not C++, decides when
 * it is deleted.
 */
#include "appvmprovider.h"

#include <QDebug>
#include <QJSEngine>

namespace {

// No parent is set, so nothing on the C++ side deletes the object; the engine may destroy it once
// no script references it.
template <typename VM> VM* makeForJavaScript(MainWindow& controller)
{
    auto* vm = new VM(controller);
    QJSEngine::setObjectOwnership(vm, QJSEngine::JavaScriptOwnership);
    return vm;
}

} // namespace

// Stores a reference, so the controller must outlive the provider and every view model it hands
// out.
AppVMProvider::AppVMProvider(MainWindow& controller) : m_controller(controller) {}

AppVMProvider::~AppVMProvider()
{
    qInfo() << "DTOR --> AppVMProvider, COMPLETED";
}

AnalogInputsVM* AppVMProvider::newAnalogInputsVM()
{
    return makeForJavaScript<AnalogInputsVM>(m_controller);
}

AppSettingsVM* AppVMProvider::newAppSettingsVM()
{
    return makeForJavaScript<AppSettingsVM>(m_controller);
}

BroadcastingVM* AppVMProvider::newBroadcastingVM()
{
    return makeForJavaScript<BroadcastingVM>(m_controller);
}

CalibrationVM* AppVMProvider::newCalibrationVM()
{
    return makeForJavaScript<CalibrationVM>(m_controller);
}

MainWindowVM* AppVMProvider::newMainWindowVM()
{
    return makeForJavaScript<MainWindowVM>(m_controller);
}

MeasurementsVM* AppVMProvider::newMeasurementsVM()
{
    return makeForJavaScript<MeasurementsVM>(m_controller);
}

PostProcessingVM* AppVMProvider::newPostProcessingVM()
{
    return makeForJavaScript<PostProcessingVM>(m_controller);
}

RecordingVM* AppVMProvider::newRecordingVM()
{
    return makeForJavaScript<RecordingVM>(m_controller);
}

UpdatesVM* AppVMProvider::newUpdatesVM()
{
    return makeForJavaScript<UpdatesVM>(m_controller);
}
