/*
 * Keeps a combo box whose item data is each volume's root folder, the text being for display only.
 * Refilling the list moves the combo's index by itself, so m_filling mutes the forwarded signal
 * meanwhile, and setVolumes compares the drive before and after to raise changed() at most once.
 */
#include "platform/DriveList.h"

DriveList::DriveList(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            Q_EMIT changed();
    });
    refresh();
}

QString DriveList::drive() const
{
    return currentData().toString();
}

void DriveList::setDrive(const QString& rootPath)
{
    int index = indexOfRoot(rootPath);
    if (index < 0) {
        m_filling = true;
        addItem(entryText({rootPath, QString(), true}), rootPath);
        m_filling = false;
        index = count() - 1;
    }
    setCurrentIndex(index); // raises changed() only when the drive differs
}

void DriveList::refresh()
{
    setVolumes(Volumes::mounted());
}

void DriveList::setVolumes(const QList<Volume>& volumes)
{
    const QString chosen = drive();
    m_filling = true;
    clear();
    for (const Volume& volume : volumes)
        addItem(entryText(volume), volume.rootPath);
    const int keep = indexOfRoot(chosen);
    setCurrentIndex(keep >= 0 ? keep : 0);
    m_filling = false;
    // If D:/ was chosen and is gone, the first entry takes over and changed() is raised. The first
    // fill has no earlier choice and stays silent.
    if (drive() != chosen && !chosen.isEmpty())
        Q_EMIT changed();
}

QString DriveList::entryText(const Volume& volume)
{
    return volume.name.isEmpty() ? volume.rootPath
                                 : QStringLiteral("%1 [%2]").arg(volume.rootPath, volume.name);
}

int DriveList::indexOfRoot(const QString& rootPath) const
{
    return findData(rootPath);
}
