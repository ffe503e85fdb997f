#include "ftp/RemoteTree.h"

#include "ftp/ImageList.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

RemoteTree::RemoteTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setIndentation(19);
    // Whole paths can be wider than the view: the column is fitted after each batch of
    // additions (fitColumn) rather than on every row, which would cost a pass per node.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void RemoteTree::setImageList(const ImageList* images)
{
    m_images = images;
    if (images)
        setIconSize(images->imageSize());
}

bool RemoteTree::addNode(const QString& parentKey, const QString& key, const QString& text, const QString& imageKey)
{
    if (key.isEmpty() || m_nodes.contains(key))
        return false;
    QTreeWidgetItem* parentItem = nullptr;
    if (!parentKey.isEmpty()) {
        parentItem = item(parentKey);
        if (!parentItem)
            return false;
    }
    QTreeWidgetItem* node = makeItem(key, text, imageKey);
    if (parentItem)
        parentItem->addChild(node);
    else
        addTopLevelItem(node);
    m_nodes.insert(key, node);
    return true;
}

QString RemoteTree::addChildren(const QString& parentKey, const QList<NewNode>& nodes)
{
    QTreeWidgetItem* parentItem = item(parentKey);
    if (!parentItem)
        return QString();
    QList<QTreeWidgetItem*> items;
    items.reserve(nodes.size());
    QString last;
    for (const NewNode& node : nodes) {
        if (node.key.isEmpty() || m_nodes.contains(node.key))
            continue;
        QTreeWidgetItem* made = makeItem(node.key, node.text, node.imageKey);
        m_nodes.insert(node.key, made);
        items.append(made);
        last = node.key;
    }
    parentItem->addChildren(items);
    return last;
}

QTreeWidgetItem* RemoteTree::makeItem(const QString& key, const QString& text, const QString& imageKey) const
{
    auto* node = new QTreeWidgetItem;
    node->setData(0, kKeyRole, key);
    node->setData(0, kTextRole, text);
    node->setData(0, kImageRole, imageKey);
    node->setText(0, displayText(text));
    node->setIcon(0, m_images ? m_images->icon(imageKey) : QIcon());
    return node;
}

bool RemoteTree::removeNode(const QString& key)
{
    QTreeWidgetItem* node = item(key);
    if (!node)
        return false;
    forgetSubtree(node);
    delete node;
    return true;
}

void RemoteTree::removeChildren(const QString& key)
{
    QTreeWidgetItem* node = item(key);
    if (!node)
        return;
    const QList<QTreeWidgetItem*> children = node->takeChildren();
    for (QTreeWidgetItem* child : children) {
        forgetSubtree(child);
        delete child;
    }
}

QString RemoteTree::nodeText(const QString& key) const
{
    const QTreeWidgetItem* node = item(key);
    return node ? node->data(0, kTextRole).toString() : QString();
}

QString RemoteTree::nodeImage(const QString& key) const
{
    const QTreeWidgetItem* node = item(key);
    return node ? node->data(0, kImageRole).toString() : QString();
}

void RemoteTree::setNodeImage(const QString& key, const QString& imageKey)
{
    QTreeWidgetItem* node = item(key);
    if (!node)
        return;
    node->setData(0, kImageRole, imageKey);
    node->setIcon(0, m_images ? m_images->icon(imageKey) : QIcon());
}

QStringList RemoteTree::childKeys(const QString& key) const
{
    QStringList keys;
    if (const QTreeWidgetItem* node = item(key)) {
        for (int i = 0; i < node->childCount(); ++i)
            keys.append(node->child(i)->data(0, kKeyRole).toString());
    }
    return keys;
}

void RemoteTree::ensureVisible(const QString& key)
{
    QTreeWidgetItem* node = item(key);
    if (!node)
        return;
    for (QTreeWidgetItem* up = node->parent(); up; up = up->parent())
        up->setExpanded(true);
    scrollToItem(node);
}

QRect RemoteTree::nodeRect(const QString& key) const
{
    const QTreeWidgetItem* node = item(key);
    return node ? visualItemRect(node) : QRect();
}

void RemoteTree::fitColumn()
{
    resizeColumnToContents(0);
    setColumnWidth(0, qMax(columnWidth(0), viewport()->width()));
}

QString RemoteTree::selectedKey() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(0, kKeyRole).toString();
}

void RemoteTree::selectNode(const QString& key)
{
    if (QTreeWidgetItem* node = item(key)) {
        setCurrentItem(node);
        node->setSelected(true);
    }
}

void RemoteTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT dblClick();
}

void RemoteTree::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    // Dotted lines from each node to its parent's line, and down past the node to its next
    // sibling; never an expand button.
    const QTreeWidgetItem* node = itemFromIndex(index);
    if (!node)
        return;
    painter->save();
    QPen pen(palette().color(QPalette::Mid));
    pen.setStyle(Qt::DotLine);
    painter->setPen(pen);
    const int step = indentation();
    const int midY = rect.top() + rect.height() / 2;
    auto hasNextSibling = [](const QTreeWidgetItem* n) {
        const QTreeWidgetItem* p = n->parent();
        const int count = p ? p->childCount() : n->treeWidget()->topLevelItemCount();
        const int at = p ? p->indexOfChild(const_cast<QTreeWidgetItem*>(n)) : n->treeWidget()->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(n));
        return at + 1 < count;
    };
    // The column of this node's own connector is the rightmost one in rect.
    int x = rect.right() - step / 2;
    painter->drawLine(x, midY, rect.right(), midY);
    const bool isTop = !node->parent() && indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(node)) == 0;
    painter->drawLine(x, isTop ? midY : rect.top(), x, hasNextSibling(node) ? rect.bottom() : midY);
    for (const QTreeWidgetItem* up = node->parent(); up; up = up->parent()) {
        x -= step;
        if (hasNextSibling(up))
            painter->drawLine(x, rect.top(), x, rect.bottom());
    }
    painter->restore();
}

void RemoteTree::forgetSubtree(QTreeWidgetItem* node)
{
    m_nodes.remove(node->data(0, kKeyRole).toString());
    for (int i = 0; i < node->childCount(); ++i)
        forgetSubtree(node->child(i));
}

QString RemoteTree::displayText(const QString& text)
{
    QString shown = text;
    for (QChar& c : shown) {
        // Control characters would break the line; lone surrogates stand for bytes that are
        // not text (a name in another encoding).
        if (c.category() == QChar::Other_Control || c.isSurrogate())
            c = QChar(0xFFFD);
    }
    return shown;
}
