// SPDX-License-Identifier: Apache-2.0

/*
 * The preview page's folder tree. Each row names itself with data-tt-id and its folder with
 * data-tt-parent-id; a folder's rows follow it. registerTreeTable(this) installs
 * treeTable(table) on the page; treeTable(table).expandLevel(n) opens every folder whose depth
 * is at most n (0 is the top level). A click on a folder's name or its arrow opens or closes it;
 * a closed folder keeps the state of the folders inside it for when it is opened again.
 *
 * An archive's page can hold hundreds of thousands of rows, and a browser building all of them
 * takes seconds before anything is set up. So, loaded in the page's head, this script has the
 * rest of the page read as plain text; once it is read, the page is put back from that text
 * with only the top level's rows built, and a folder's rows are built from their text the first
 * time it is opened. Where the rows are already built (the script came after them), the same
 * tree works on them, the rows inside folders hidden by a style rule.
 *
 * Nothing here walks the rows more than once: one pass builds the index from folder to
 * children, and opening or closing a folder touches only the rows it shows or hides.
 */
(function (global) {
    var document = global.document;
    var style = document.createElement('style');
    style.textContent = 'tr[data-tt-parent-id] { display: none; }\n'
        + 'tr[data-tt-parent-id].tt-shown { display: table-row; }\n';
    (document.head || document.documentElement).appendChild(style);

    if (document.readyState !== 'loading' || document.getElementById('table'))
        return;
    var holderID = 'tt-page-text';
    try {
        document.write('<plaintext id="' + holderID + '" style="display: none">');
    } catch (error) {
        return; // not a page that can be written to: the rows are built as the page is read
    }
    document.addEventListener('DOMContentLoaded', function () {
        var holder = document.getElementById(holderID);
        if (!holder)
            return;
        var text = holder.textContent;
        holder.parentNode.removeChild(holder);
        var rows = null;
        try {
            rows = rowsOf(text);
        } catch (error) {
            rows = null;
        }
        if (rows)
            putBack(text.slice(0, rows.first) + text.slice(rows.tableEnd), rows);
        else
            putBack(text, null);
    });

    // The rows' text between the first row and the end of the table: each row's extent, id and
    // folder id; nothing when the text holds no rows.
    function rowsOf(text) {
        var rowKey = '<tr data-tt-id="';
        var parentKey = 'data-tt-parent-id="';
        var first = text.indexOf(rowKey);
        var tableEnd = text.lastIndexOf('</table>');
        if (first < 0 || tableEnd < first)
            return null;
        var rows = { text: text, first: first, tableEnd: tableEnd, starts: [], ends: [], ids: [],
            parents: [] };
        for (var at = first; at >= 0;) {
            var idStart = at + rowKey.length;
            var idEnd = text.indexOf('"', idStart);
            var tagEnd = text.indexOf('>', idEnd);
            if (idEnd < 0 || tagEnd < 0 || tagEnd > tableEnd)
                return null;
            var next = text.indexOf(rowKey, tagEnd);
            if (next < 0 || next > tableEnd)
                next = tableEnd;
            var parentAt = text.indexOf(parentKey, idEnd);
            var parent = '';
            if (parentAt >= 0 && parentAt < tagEnd) {
                parentAt += parentKey.length;
                parent = text.slice(parentAt, text.indexOf('"', parentAt));
            }
            rows.starts.push(at);
            rows.ends.push(next);
            rows.ids.push(text.slice(idStart, idEnd));
            rows.parents.push(parent);
            at = next === tableEnd ? -1 : next;
        }
        return rows;
    }

    // The page without its rows; its style sheets are waited for (the indent is read from them)
    // before the page's own scripts run and find the rows waiting on the table.
    function putBack(html, rows) {
        var body = document.body || document.documentElement;
        var before = body.lastChild;
        body.insertAdjacentHTML('beforeend', html);
        var added = [];
        for (var node = before ? before.nextSibling : body.firstChild; node; node = node.nextSibling)
            added.push(node);
        var scripts = [];
        var sheets = [];
        added.forEach(function (node) {
            if (node.nodeType !== 1)
                return;
            if (node.matches('script'))
                scripts.push(node);
            else
                scripts.push.apply(scripts, node.querySelectorAll('script'));
            if (node.matches('link[rel~="stylesheet"]'))
                sheets.push(node);
            else
                sheets.push.apply(sheets, node.querySelectorAll('link[rel~="stylesheet"]'));
        });
        var table = document.getElementById('table');
        if (table && rows)
            table.quillanePageRows = rows;
        var waiting = sheets.length;
        var done = false;
        function run() {
            if (done)
                return;
            done = true;
            scripts.forEach(function (old) {
                var script = document.createElement('script');
                for (var i = 0; i < old.attributes.length; ++i)
                    script.setAttribute(old.attributes[i].name, old.attributes[i].value);
                script.text = old.text;
                old.parentNode.replaceChild(script, old);
            });
            // Rows still waiting (no script set the tree up) are shown as a tree all the same.
            if (table && table.quillanePageRows && global.treeTable)
                global.treeTable(table);
        }
        if (!waiting)
            run();
        sheets.forEach(function (sheet) {
            function one() {
                if (--waiting === 0)
                    run();
            }
            sheet.addEventListener('load', one);
            sheet.addEventListener('error', one);
        });
    }
})(this);

function registerTreeTable(global) {
    var document = global.document;
    var indent = 19;

    // One row of the tree: its folder's children (null for a file), open or not, prepared or
    // not; `row` is null until the row is built from its text.
    function Node(index, row, parentID) {
        this.index = index;
        this.row = row;
        this.parentID = parentID;
        this.depth = -1; // known once its folder is prepared
        this.children = null;
        this.open = false;
        this.prepared = false;
    }

    function Tree(table) {
        var byID = new Map();
        var nodes = [];
        this.table = table;
        this.roots = [];
        this.byRow = new Map();
        this.text = null;
        var source = table.quillanePageRows;
        if (source) {
            table.quillanePageRows = undefined;
            this.text = source;
            for (var s = 0; s < source.ids.length; ++s) {
                var made = new Node(s, null, source.parents[s] || null);
                made.start = source.starts[s];
                made.end = source.ends[s];
                nodes.push(made);
                byID.set(source.ids[s], made);
            }
        } else {
            var rows = table.rows;
            for (var i = 0; i < rows.length; ++i) {
                var id = rows[i].getAttribute('data-tt-id');
                if (id === null)
                    continue;
                var node = new Node(nodes.length, rows[i], rows[i].getAttribute('data-tt-parent-id'));
                nodes.push(node);
                byID.set(id, node);
                this.byRow.set(rows[i], node);
            }
        }
        // A second pass, so that a folder may also come after its rows.
        for (var n = 0; n < nodes.length; ++n) {
            var parent = nodes[n].parentID ? byID.get(nodes[n].parentID) : undefined;
            if (parent) {
                (parent.children || (parent.children = [])).push(nodes[n]);
            } else {
                nodes[n].depth = 0;
                this.roots.push(nodes[n]);
            }
        }
        var body = table.tBodies.length ? table.tBodies[table.tBodies.length - 1] : table;
        this.build(this.roots, body, null);
        // A row whose folder is missing is shown at the top rather than lost.
        for (var r = 0; r < this.roots.length; ++r) {
            if (this.roots[r].parentID && this.roots[r].row)
                this.roots[r].row.classList.add('tt-shown');
        }
        var first = this.roots.length && this.roots[0].row ? this.roots[0].row.cells[0] : null;
        this.padding = first ? parseInt(global.getComputedStyle(first).paddingLeft, 10) || 0 : 0;
        table.classList.add('treeTable');
        for (var p = 0; p < this.roots.length; ++p)
            this.prepare(this.roots[p]);
        var tree = this;
        table.addEventListener('click', function (event) {
            var cell = event.target.closest ? event.target.closest('td') : null;
            var node = cell && cell.cellIndex === 0 ? tree.byRow.get(cell.parentNode) : undefined;
            if (node && node.children)
                tree.toggle(node);
        });
    }

    // Builds the rows of `nodes` not built yet from their text, in one go, and puts them after
    // `after` (or at the end of `container`), in order.
    Tree.prototype.build = function (nodes, container, after) {
        if (!this.text)
            return;
        var missing = nodes.filter(function (node) {
            return !node.row;
        });
        if (!missing.length)
            return;
        var text = this.text.text;
        var template = document.createElement('template');
        template.innerHTML = missing.map(function (node) {
            return text.slice(node.start, node.end);
        }).join('');
        var made = template.content.querySelectorAll('tr');
        if (made.length !== missing.length) {
            // Not one row per text: build them one by one, an empty row where one makes none.
            made = missing.map(function (node) {
                template.innerHTML = text.slice(node.start, node.end);
                return template.content.querySelector('tr') || document.createElement('tr');
            });
        }
        var fragment = document.createDocumentFragment();
        for (var i = 0; i < missing.length; ++i) {
            missing[i].row = made[i];
            this.byRow.set(made[i], missing[i]);
            fragment.appendChild(made[i]);
        }
        if (after)
            after.parentNode.insertBefore(fragment, after.nextSibling);
        else
            container.appendChild(fragment);
    };

    // The indent, stripe and, for a folder, its arrow and class, given once, when the row is
    // first shown. The stripe goes by the row's place among all rows, as if every row were built.
    Tree.prototype.prepare = function (node) {
        if (node.prepared)
            return;
        node.prepared = true;
        if (node.children)
            for (var i = 0; i < node.children.length; ++i)
                node.children[i].depth = node.depth + 1;
        if (node.index % 2 === 0)
            node.row.classList.add('tt-even');
        var cell = node.row.cells[0];
        if (!cell)
            return;
        if (node.depth > 0)
            cell.style.paddingLeft = this.padding + node.depth * indent + 'px';
        if (!node.children)
            return;
        var expander = document.createElement('span');
        expander.className = 'expander';
        expander.style.marginLeft = -indent + 'px';
        expander.style.paddingLeft = indent + 'px';
        cell.insertBefore(expander, cell.firstChild);
        cell.style.cursor = 'pointer';
        node.row.classList.add('parent', node.open ? 'expanded' : 'collapsed');
    };

    Tree.prototype.showChildren = function (node) {
        this.build(node.children, null, node.row);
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
            if (!child.row)
                continue;
            child.row.classList.remove('tt-shown');
            if (child.open)
                this.hideChildren(child);
        }
    };

    Tree.prototype.isShown = function (node) {
        return node.depth === 0 || (node.row !== null && node.row.classList.contains('tt-shown'));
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
