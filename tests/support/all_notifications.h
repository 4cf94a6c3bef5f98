/*
 * Spies on each notify signal of an object's own properties, so a test can check how many
 * notifications an action caused in total.
 */
#pragma once

#include <QMetaProperty>
#include <QObject>
#include <QSignalSpy>

#include <memory>
#include <vector>

namespace kolix::test {

// Counts every notify signal of the object's own properties.
class AllNotifications
{
public:
    explicit AllNotifications(QObject& object)
    {
        const QMetaObject* meta = object.metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            // Properties without a notify signal are skipped. The spies are QObjects, so they are
            // held by unique_ptr.
            if (meta->property(i).hasNotifySignal())
                m_spies.push_back(
                    std::make_unique<QSignalSpy>(&object, meta->property(i).notifySignal()));
        }
    }
    int total() const
    {
        int sum = 0;
        for (const auto& spy : m_spies)
            sum += int(spy->count());
        return sum;
    }

private:
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

} // namespace kolix::test
