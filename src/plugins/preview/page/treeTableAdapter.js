// SPDX-License-Identifier: Apache-2.0

/*
 * Quillane's adapter for the tree-table plug-in above. The page's rows name themselves with
 * data-tt-id and their folder with data-tt-parent-id; the plug-in finds rows by id and by a
 * "child-of-<parent id>" class, so the adapter sets those before the plug-in starts.
 *
 * registerTreeTable(this) installs treeTable(table) on the page; treeTable(table).expandLevel(n)
 * opens every folder whose depth is at most n (0 is the top level) and leaves deeper ones
 * closed. A click on a folder's name or its arrow opens or closes it.
 */
function registerTreeTable(global) {
    var $ = global.jQuery;

    function depthOf(row) {
        return row.attr('data-tt-id').split('-').length - 2; // "id-3-1" lies at depth 1
    }

    global.treeTable = function (table) {
        var $table = $(table);
        if (!$table.data('quillaneTreeTable')) {
            $table.find('tr[data-tt-id]').each(function () {
                var row = $(this);
                row.attr('id', row.attr('data-tt-id'));
                var parent = row.attr('data-tt-parent-id');
                if (parent)
                    row.addClass('child-of-' + parent);
            });
            $table.treeTable({ expandable: true, initialState: 'collapsed', clickableNodeNames: true });
            $table.data('quillaneTreeTable', true);
        }
        return {
            expandLevel: function (level) {
                $table.find('tr[data-tt-id]').each(function () {
                    var row = $(this);
                    if (row.hasClass('parent') && depthOf(row) <= level)
                        row.expand();
                });
                return this;
            }
        };
    };
}
