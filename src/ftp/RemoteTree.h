#pragma once

#include "ftp/core/ServerPaths.h"

#include <QHash>
#include <QTreeWidget>

class ImageList;
class QMimeData;

// The tree view of the console's folders: nodes addressed by a key that is unique in the tree,
// each with a text and the key of its image in an image list. Lines join the nodes; there are
// no expand buttons, so a folder opens only when the window decides so on a double-click.
// Removing a node removes its whole subtree. A node's text is kept exactly as given (the
// window's paths may hold any character a server lists); only its display replaces control
// characters, so a hostile name cannot break the view. Several nodes can be selected at once
// (Ctrl- and Shift-click, Ctrl+A); the node with the focus is the one a double-click or Enter
// opens. The selected nodes can be dragged out (kNodesFormat, which the window's local lists
// take); the PC's files and folders, dragged from the window's lists or from any other program,
// can be dropped on a folder node (localFilesDropped).
class RemoteTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit RemoteTree(QWidget* parent = nullptr);

    // The format of dragged nodes: their keys, in the order the tree shows them.
    static inline const QString kNodesFormat = QStringLiteral("application/x-vimbra-xbox-nodes");
    static QStringList nodesIn(const QMimeData* data);

    void setImageList(const ImageList* images);

    // Adds a node under `parentKey` (empty: a top-level node). False, adding nothing, when the
    // key is empty or taken or the parent does not exist.
    bool addNode(const QString& parentKey, const QString& key, const QString& text, const QString& imageKey);
    using NewNode = TreeNode;
    // Adds children under `parentKey` in one go (much faster than one by one for a folder of
    // thousands of entries), skipping any whose key is taken. Returns the last key added,
    // empty when none was.
    QString addChildren(const QString& parentKey, const QList<NewNode>& nodes);
    // Makes the children of `parentKey` these nodes, in this order, as a fresh listing says: a
    // child that is there already stays with its image and its own open subtree (so a refresh
    // keeps the folders the user opened), a new one is added, one that is gone is removed with
    // its subtree. Returns the number of nodes added.
    int syncChildren(const QString& parentKey, const QList<NewNode>& nodes);
    // Removes the node and its subtree; false when there is no such node.
    bool removeNode(const QString& key);
    // Removes every child of the node (and their subtrees).
    void removeChildren(const QString& key);
    bool containsNode(const QString& key) const { return m_nodes.contains(key); }
    int nodeCount() const { return int(m_nodes.size()); }

    QString nodeText(const QString& key) const;
    QString nodeImage(const QString& key) const;
    void setNodeImage(const QString& key, const QString& imageKey);
    QStringList childKeys(const QString& key) const;
    // Expands the node's ancestors and scrolls the node into view.
    void ensureVisible(const QString& key);

    // Where the node is drawn, in the view's viewport (empty when it is hidden or missing).
    QRect nodeRect(const QString& key) const;
    // Widens the column to the longest text shown (every node under open folders), so long
    // paths scroll instead of being cut.
    void fitColumn();

    // The selected node with the focus (else the first selected one), empty when none is
    // selected.
    QString selectedKey() const;
    // Every selected node, in the order the tree shows them.
    QStringList selectedKeys() const;
    // Selects the node alone and gives it the focus.
    void selectNode(const QString& key);
    // Selects these nodes (those the tree has) and no others; the first gets the focus.
    void selectNodes(const QStringList& keys);

Q_SIGNALS:
    // A double-click anywhere on the tree, on a node or not (the tree's DblClick).
    void dblClick();
    // The PC's files or folders dropped on the folder node `folderKey`.
    void localFilesDropped(const QString& folderKey, const QStringList& localPaths);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class Node;

    Node* item(const QString& key) const { return m_nodes.value(key); }
    void forgetSubtree(QTreeWidgetItem* item);
    // The folder node a drop at `position` goes into, empty when none; and the local paths of
    // the data, empty when it holds none.
    QString folderAt(const QPoint& position) const;
    static QStringList localPathsIn(const QMimeData* data);
    static QString displayText(const QString& text);

    const ImageList* m_images = nullptr;
    QHash<QString, Node*> m_nodes;
};
