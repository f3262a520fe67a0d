// Appended to a copy of the report page by the test: once the page has
// loaded, checks that every thumbnail and every full picture loads and that
// clicking a column header sorts the table, and writes what it found as JSON
// into the element "probe" for the test to read from the dumped page.
(function () {
  function column(index) {
    return Array.prototype.map.call(document.querySelectorAll("#results tbody tr"), function (row) {
      return row.cells[index].dataset.key;
    });
  }
  function report(result) {
    var out = document.createElement("pre");
    out.id = "probe";
    out.textContent = JSON.stringify(result);
    document.body.appendChild(out);
  }
  window.addEventListener("load", function () {
    var result = {rows: document.querySelectorAll("#results tbody tr").length, sorts: {}};
    var thumbnails = Array.prototype.slice.call(document.images);
    result.thumbnails = thumbnails.length;
    result.brokenThumbnails = thumbnails.filter(function (i) { return !(i.complete && i.naturalWidth > 0); }).length;
    var headers = document.querySelectorAll("#results th");
    [[3, "Probability"], [1, "File"], [5, "Band edge"], [6, "Bitrate"]].forEach(function (pair) {
      headers[pair[0]].click();
      var ascending = column(pair[0]);
      headers[pair[0]].click();
      result.sorts[pair[1]] = {ascending: ascending, descending: column(pair[0]),
                               label: headers[pair[0]].getAttribute("aria-sort")};
    });
    var links = Array.prototype.map.call(document.querySelectorAll("#results a"), function (a) { return a.href; });
    result.pictures = links.length;
    result.brokenPictures = 0;
    var waiting = links.length;
    if (waiting === 0) return report(result);
    links.forEach(function (href) {
      var picture = new Image();
      picture.onload = function () { if (--waiting === 0) report(result); };
      picture.onerror = function () { result.brokenPictures++; if (--waiting === 0) report(result); };
      picture.src = href;
    });
  });
})();
