/*
 * Holds one process-wide map, built on first use as a function-local static. Every accessor takes
 * the same mutex, so calls from different threads never interleave.
 */
#include "App/SharedData.h"

SharedData &SharedData::shared()
{
    static SharedData instance;
    return instance;
}

QVariant SharedData::value(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    // A missing key yields a default, invalid QVariant, so toString() on it gives an empty string.
    return m_data.value(key);
}

bool SharedData::contains(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_data.contains(key);
}

void SharedData::setValue(const QString &key, const QVariant &value)
{
    std::lock_guard lock(m_mutex);
    m_data.insert(key, value);
}

void SharedData::remove(const QString &key)
{
    std::lock_guard lock(m_mutex);
    m_data.remove(key);
}

void SharedData::clear()
{
    std::lock_guard lock(m_mutex);
    m_data.clear();
}
