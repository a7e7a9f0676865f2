// SPDX-License-Identifier: Apache-2.0

/*
 * The preview page's folder tree. Each row names itself with data-tt-id and its folder with
 * data-tt-parent-id; a folder's rows follow it. registerTreeTable(this) installs
 * treeTable(table) on the page; treeTable(table).expandLevel(n) opens every folder whose depth
 * is at most n (0 is the top level). A click on a folder's name or its arrow opens or closes it;
 * a closed folder keeps the state of the folders inside it for when it is opened again.
 *
 * An archive's page can hold hundreds of thousands of rows, so nothing here walks the whole
 * table more than once: rows inside folders are hidden by a style rule while the page is still
 * being read, one pass over the rows builds the index from folder to children, and a row gets
 * its indent and arrow the first time it is shown. Opening or closing a folder touches only the
 * rows it shows or hides.
 */
(function (document) {
    var style = document.createElement('style');
    style.textContent = 'tr[data-tt-parent-id] { display: none; }\n'
        + 'tr[data-tt-parent-id].tt-shown { display: table-row; }\n';
    (document.head || document.documentElement).appendChild(style);
})(this.document);

function registerTreeTable(global) {
    var indent = 19;

    // One row of the tree: its folder's children (null for a file), open or not, prepared or not.
    function Node(row, parentID) {
        this.row = row;
        this.parentID = parentID;
        this.depth = -1; // known once its folder is prepared
        this.children = null;
        this.open = false;
        this.prepared = false;
    }

    function Tree(table) {
        var rows = table.rows;
        var byID = new Map();
        var nodes = [];
        this.roots = [];
        this.byRow = new Map();
        for (var i = 0; i < rows.length; ++i) {
            var id = rows[i].getAttribute('data-tt-id');
            if (id === null)
                continue;
            var node = new Node(rows[i], rows[i].getAttribute('data-tt-parent-id'));
            nodes.push(node);
            byID.set(id, node);
            this.byRow.set(rows[i], node);
        }
        // A second pass, so that a folder may also come after its rows.
        for (var n = 0; n < nodes.length; ++n) {
            var parent = nodes[n].parentID ? byID.get(nodes[n].parentID) : undefined;
            if (parent) {
                (parent.children || (parent.children = [])).push(nodes[n]);
            } else {
                // A row whose folder is missing is shown at the top rather than lost.
                if (nodes[n].parentID)
                    nodes[n].row.classList.add('tt-shown');
                nodes[n].depth = 0;
                this.roots.push(nodes[n]);
            }
        }
        var first = this.roots.length ? this.roots[0].row.cells[0] : null;
        this.padding = first ? parseInt(global.getComputedStyle(first).paddingLeft, 10) || 0 : 0;
        table.classList.add('treeTable');
        for (var r = 0; r < this.roots.length; ++r)
            this.prepare(this.roots[r]);
        var tree = this;
        table.addEventListener('click', function (event) {
            var cell = event.target.closest ? event.target.closest('td') : null;
            var node = cell && cell.cellIndex === 0 ? tree.byRow.get(cell.parentNode) : undefined;
            if (node && node.children)
                tree.toggle(node);
        });
    }

    // The indent, and for a folder its arrow and class, given once, when the row is first shown.
    Tree.prototype.prepare = function (node) {
        if (node.prepared)
            return;
        node.prepared = true;
        if (node.children)
            for (var i = 0; i < node.children.length; ++i)
                node.children[i].depth = node.depth + 1;
        var cell = node.row.cells[0];
        if (!cell)
            return;
        if (node.depth > 0)
            cell.style.paddingLeft = this.padding + node.depth * indent + 'px';
        if (!node.children)
            return;
        var expander = global.document.createElement('span');
        expander.className = 'expander';
        expander.style.marginLeft = -indent + 'px';
        expander.style.paddingLeft = indent + 'px';
        cell.insertBefore(expander, cell.firstChild);
        cell.style.cursor = 'pointer';
        node.row.classList.add('parent', node.open ? 'expanded' : 'collapsed');
    };

    Tree.prototype.showChildren = function (node) {
        for (var i = 0; i < node.children.length; ++i) {
            var child = node.children[i];
            this.prepare(child);
            child.row.classList.add('tt-shown');
            if (child.open)
                this.showChildren(child);
        }
    };

    Tree.prototype.hideChildren = function (node) {
        for (var i = 0; i < node.children.length; ++i) {
            var child = node.children[i];
            child.row.classList.remove('tt-shown');
            if (child.open)
                this.hideChildren(child);
        }
    };

    Tree.prototype.isShown = function (node) {
        return node.depth === 0 || node.row.classList.contains('tt-shown');
    };

    Tree.prototype.setOpen = function (node, open) {
        if (node.open === open)
            return;
        node.open = open;
        if (node.prepared) {
            node.row.classList.toggle('expanded', open);
            node.row.classList.toggle('collapsed', !open);
        }
        if (this.isShown(node)) {
            if (open)
                this.showChildren(node);
            else
                this.hideChildren(node);
        }
    };

    Tree.prototype.toggle = function (node) {
        this.setOpen(node, !node.open);
    };

    Tree.prototype.expandLevel = function (level) {
        var tree = this;
        (function open(nodes) {
            for (var i = 0; i < nodes.length; ++i) {
                var node = nodes[i];
                if (node.children && node.depth <= level) {
                    tree.setOpen(node, true);
                    open(node.children);
                }
            }
        })(this.roots);
    };

    global.treeTable = function (table) {
        var element = table && table.jquery ? table[0] : table;
        var tree = element ? element.quillaneTreeTable : undefined;
        if (element && !tree)
            tree = element.quillaneTreeTable = new Tree(element);
        return {
            expandLevel: function (level) {
                if (tree)
                    tree.expandLevel(level);
                return this;
            }
        };
    };
}
