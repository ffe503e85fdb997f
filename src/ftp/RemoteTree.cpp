#include "ftp/RemoteTree.h"

#include "ftp/ImageList.h"

#include <QDataStream>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QUrl>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>

// A node keeps its key, text and image key itself and works out what it shows only when the
// view asks, which is for the few rows on screen: a folder of thousands of entries becomes
// nodes without building each one's display text and icon first.
class RemoteTree::Node final : public QTreeWidgetItem {
public:
    Node(const QString& key, const QString& text, const QString& imageKey)
        : m_key(key), m_text(text), m_imageKey(imageKey)
    {
    }

    const QString& key() const { return m_key; }
    const QString& text() const { return m_text; }
    const QString& imageKey() const { return m_imageKey; }
    const QString& shownText() const
    {
        if (m_shown.isNull())
            m_shown = RemoteTree::displayText(m_text);
        return m_shown;
    }

    void setImageKey(const QString& imageKey)
    {
        m_imageKey = imageKey;
        emitDataChanged();
    }

    QVariant data(int column, int role) const override
    {
        if (column == 0 && role == Qt::DisplayRole)
            return shownText();
        if (column == 0 && role == Qt::DecorationRole) {
            // The tree's image list of the moment: nodes only ever live in a RemoteTree.
            const auto* tree = static_cast<const RemoteTree*>(treeWidget());
            return tree && tree->m_images ? tree->m_images->icon(m_imageKey) : QIcon();
        }
        return QTreeWidgetItem::data(column, role);
    }

private:
    QString m_key, m_text, m_imageKey;
    mutable QString m_shown;
};

RemoteTree::RemoteTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setAcceptDrops(true);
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
    viewport()->update(); // nodes take their pictures from the list when drawn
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
    auto* node = new Node(key, text, imageKey);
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
    m_nodes.reserve(m_nodes.size() + nodes.size());
    QString last;
    for (const NewNode& node : nodes) {
        if (node.key.isEmpty())
            continue;
        // One look-up for both questions: is the key taken, and where does the new node go.
        const qsizetype before = m_nodes.size();
        Node*& slot = m_nodes[node.key];
        if (m_nodes.size() == before)
            continue;
        slot = new Node(node.key, node.text, node.imageKey);
        items.append(slot);
        last = node.key;
    }
    parentItem->addChildren(items);
    return last;
}

int RemoteTree::syncChildren(const QString& parentKey, const QList<NewNode>& nodes)
{
    QTreeWidgetItem* parentItem = item(parentKey);
    if (!parentItem)
        return 0;
    const QStringList selected = selectedKeys();
    const QString current = currentItem() ? static_cast<const Node*>(currentItem())->key() : QString();
    QHash<QString, QTreeWidgetItem*> kept;
    const QList<QTreeWidgetItem*> old = parentItem->takeChildren();
    kept.reserve(old.size());
    for (QTreeWidgetItem* child : old)
        kept.insert(static_cast<const Node*>(child)->key(), child);
    QList<QTreeWidgetItem*> items;
    items.reserve(nodes.size());
    int added = 0;
    for (const NewNode& node : nodes) {
        if (node.key.isEmpty())
            continue;
        if (QTreeWidgetItem* there = kept.take(node.key)) {
            items.append(there);
            continue;
        }
        if (m_nodes.contains(node.key))
            continue; // listed twice
        auto* made = new Node(node.key, node.text, node.imageKey);
        m_nodes.insert(node.key, made);
        items.append(made);
        ++added;
    }
    for (QTreeWidgetItem* gone : std::as_const(kept)) {
        forgetSubtree(gone);
        delete gone;
    }
    // Children taken out and put back lose their open state and the selection in the view.
    QList<QTreeWidgetItem*> expanded;
    for (QTreeWidgetItem* child : std::as_const(items)) {
        std::vector<QTreeWidgetItem*> pending{child};
        while (!pending.empty()) {
            QTreeWidgetItem* at = pending.back();
            pending.pop_back();
            if (at->childCount() > 0) {
                expanded.append(at);
                for (int i = 0; i < at->childCount(); ++i)
                    pending.push_back(at->child(i));
            }
        }
    }
    parentItem->addChildren(items);
    parentItem->setExpanded(true);
    for (QTreeWidgetItem* open : std::as_const(expanded))
        open->setExpanded(true);
    if (!current.isEmpty() && m_nodes.contains(current))
        setCurrentItem(item(current), 0, QItemSelectionModel::NoUpdate);
    for (const QString& key : selected) {
        if (QTreeWidgetItem* still = item(key))
            still->setSelected(true);
    }
    return added;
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
    const Node* node = item(key);
    return node ? node->text() : QString();
}

QString RemoteTree::nodeImage(const QString& key) const
{
    const Node* node = item(key);
    return node ? node->imageKey() : QString();
}

void RemoteTree::setNodeImage(const QString& key, const QString& imageKey)
{
    if (Node* node = item(key))
        node->setImageKey(imageKey);
}

QStringList RemoteTree::childKeys(const QString& key) const
{
    QStringList keys;
    if (const Node* node = item(key)) {
        for (int i = 0; i < node->childCount(); ++i)
            keys.append(static_cast<const Node*>(node->child(i))->key());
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
    // Measuring a row through the style lays its text out, which for thousands of rows costs
    // far more than the rest of a listing (and the view's own fit looks at 1,000 rows only).
    // So every node's width is first estimated from a table of character widths; only the
    // widest few by that estimate are measured exactly. Kerning moves a width by a pixel or
    // two, which the margin of the candidates covers. The table keeps fractional widths: a
    // name of forty narrow letters would be off by many pixels if each width were rounded.
    const QFontMetricsF metrics(font());
    std::array<qreal, 256> latin1{};
    latin1.fill(-1);
    QHash<char16_t, qreal> others;
    const auto advance = [&](QChar c) {
        const char16_t u = c.unicode();
        if (u < latin1.size()) {
            qreal& width = latin1[u];
            if (width < 0)
                width = metrics.horizontalAdvance(c);
            return width;
        }
        auto found = others.constFind(u);
        if (found == others.cend())
            found = others.insert(u, metrics.horizontalAdvance(c));
        return *found;
    };
    struct Estimate {
        qreal width;
        const Node* node;
        int steps;
    };
    struct Shown {
        const Node* node;
        int steps; // indentation steps in from the left
        const Node* parent;
        qreal parentTextWidth;
    };
    std::vector<Estimate> estimates;
    estimates.reserve(m_nodes.size());
    // Top-level nodes sit one step in, where their line to the root is drawn. Only the nodes
    // under open folders are shown, so a closed folder's subtree is not walked. A node's text
    // is most often its parent's text and a name: only the name is added up then.
    std::vector<Shown> pending;
    const int topSteps = rootIsDecorated() ? 1 : 0;
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        pending.push_back({static_cast<const Node*>(topLevelItem(i)), topSteps, nullptr, 0});
    while (!pending.empty()) {
        const Shown shown = pending.back();
        pending.pop_back();
        const QString& text = shown.node->shownText();
        qreal textWidth = 0;
        qsizetype from = 0;
        if (shown.parent) {
            const QString& above = shown.parent->shownText();
            if (text.size() > above.size() && text.startsWith(above)) {
                textWidth = shown.parentTextWidth;
                from = above.size();
            }
        }
        for (qsizetype i = from; i < text.size(); ++i)
            textWidth += advance(text.at(i));
        estimates.push_back({indentation() * shown.steps + textWidth, shown.node, shown.steps});
        if (shown.node->childCount() > 0 && shown.node->isExpanded()) {
            for (int i = shown.node->childCount() - 1; i >= 0; --i)
                pending.push_back({static_cast<const Node*>(shown.node->child(i)), shown.steps + 1, shown.node, textWidth});
        }
    }
    constexpr size_t kMeasured = 32;
    const size_t measured = std::min(kMeasured, estimates.size());
    std::partial_sort(estimates.begin(), estimates.begin() + qsizetype(measured), estimates.end(),
                      [](const Estimate& a, const Estimate& b) { return a.width > b.width; });
    const qreal margin = 2 * metrics.maxWidth();
    int widest = 0;
    for (size_t i = 0; i < measured && estimates[i].width + margin >= estimates[0].width; ++i) {
        const QModelIndex index = indexFromItem(estimates[i].node);
        widest = qMax(widest, indentation() * estimates[i].steps + sizeHintForIndex(index).width());
    }
    setColumnWidth(0, qMax(widest, viewport()->width()));
}

QString RemoteTree::selectedKey() const
{
    if (const QTreeWidgetItem* current = currentItem(); current && current->isSelected())
        return static_cast<const Node*>(current)->key();
    const QStringList selected = selectedKeys();
    return selected.isEmpty() ? QString() : selected.first();
}

QStringList RemoteTree::selectedKeys() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.size() <= 1)
        return selected.isEmpty() ? QStringList() : QStringList{static_cast<const Node*>(selected.first())->key()};
    // In the order shown: a walk of the open folders (a closed folder has no children).
    QStringList keys;
    keys.reserve(selected.size());
    std::vector<const QTreeWidgetItem*> pending;
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        pending.push_back(topLevelItem(i));
    while (!pending.empty() && keys.size() < selected.size()) {
        const QTreeWidgetItem* node = pending.back();
        pending.pop_back();
        if (node->isSelected())
            keys.append(static_cast<const Node*>(node)->key());
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
    return keys;
}

void RemoteTree::selectNode(const QString& key)
{
    if (QTreeWidgetItem* node = item(key)) {
        clearSelection();
        setCurrentItem(node);
        node->setSelected(true);
    }
}

void RemoteTree::selectNodes(const QStringList& keys)
{
    clearSelection();
    bool first = true;
    for (const QString& key : keys) {
        QTreeWidgetItem* node = item(key);
        if (!node)
            continue;
        if (first)
            setCurrentItem(node, 0, QItemSelectionModel::NoUpdate);
        first = false;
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
    if (!index.isValid())
        return;
    painter->save();
    QPen pen(palette().color(QPalette::Mid));
    pen.setStyle(Qt::DotLine);
    painter->setPen(pen);
    const int step = indentation();
    const int midY = rect.top() + rect.height() / 2;
    // From the model's row numbers: searching a parent's children for the row would cost a
    // pass over a folder of thousands for every row painted.
    const auto hasNextSibling = [this](const QModelIndex& at) {
        return at.row() + 1 < model()->rowCount(at.parent());
    };
    // The column of this node's own connector is the rightmost one in rect.
    int x = rect.right() - step / 2;
    painter->drawLine(x, midY, rect.right(), midY);
    const bool isTop = !index.parent().isValid() && index.row() == 0;
    painter->drawLine(x, isTop ? midY : rect.top(), x, hasNextSibling(index) ? rect.bottom() : midY);
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) {
        x -= step;
        if (hasNextSibling(up))
            painter->drawLine(x, rect.top(), x, rect.bottom());
    }
    painter->restore();
}

void RemoteTree::forgetSubtree(QTreeWidgetItem* node)
{
    m_nodes.remove(static_cast<const Node*>(node)->key());
    for (int i = 0; i < node->childCount(); ++i)
        forgetSubtree(node->child(i));
}

QString RemoteTree::displayText(const QString& text)
{
    // Control characters (C0, DEL and C1) would break the line; lone surrogates stand for
    // bytes that are not text (a name in another encoding). Most names have neither and are
    // shown as they are, without a copy.
    const auto shownAsIs = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x20 && !(u >= 0x7F && u < 0xA0) && !QChar::isSurrogate(u);
    };
    if (std::all_of(text.cbegin(), text.cend(), shownAsIs))
        return text;
    QString shown = text;
    for (QChar& c : shown) {
        if (!shownAsIs(c))
            c = QChar(0xFFFD);
    }
    return shown;
}

QStringList RemoteTree::mimeTypes() const
{
    return {kNodesFormat};
}

QMimeData* RemoteTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    // In the order shown, whichever order the nodes were selected in; the keys' own UTF-16,
    // which keeps the escaped bytes of names the server sent in another encoding.
    QStringList keys = selectedKeys();
    if (keys.isEmpty()) {
        for (const QTreeWidgetItem* item : items)
            keys.append(static_cast<const Node*>(item)->key());
    }
    QByteArray encoded;
    QDataStream out(&encoded, QIODevice::WriteOnly);
    out << keys;
    auto* data = new QMimeData;
    data->setData(kNodesFormat, encoded);
    return data;
}

QStringList RemoteTree::nodesIn(const QMimeData* data)
{
    QStringList keys;
    if (!data || !data->hasFormat(kNodesFormat))
        return keys;
    QDataStream in(data->data(kNodesFormat));
    in >> keys;
    return in.status() == QDataStream::Ok ? keys : QStringList();
}

QStringList RemoteTree::localPathsIn(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

QString RemoteTree::folderAt(const QPoint& position) const
{
    const auto* node = static_cast<const Node*>(itemAt(position));
    if (!node)
        return QString();
    const QString& image = node->imageKey();
    return image == QLatin1String("closed") || image == QLatin1String("open") || image == QLatin1String("root") ? node->key()
                                                                                                              : QString();
}

void RemoteTree::dragEnterEvent(QDragEnterEvent* event)
{
    // The tree's own nodes are not moved about; the PC's files are taken.
    if (localPathsIn(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void RemoteTree::dragMoveEvent(QDragMoveEvent* event)
{
    if (localPathsIn(event->mimeData()).isEmpty() || folderAt(event->position().toPoint()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void RemoteTree::dropEvent(QDropEvent* event)
{
    const QStringList paths = localPathsIn(event->mimeData());
    const QString folder = folderAt(event->position().toPoint());
    if (paths.isEmpty() || folder.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    Q_EMIT localFilesDropped(folder, paths);
}
