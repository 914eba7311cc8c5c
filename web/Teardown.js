// The tips viewer: one tutorial's slides, "<folder>/Teardown.NNN.png" from 1 to the page count,
// with first, previous, next and last arrows and an editable page number.
var teardownFolder = "";
var teardownPageCount = "1";

// The parameter's text in the page's address, or 0 when it is empty or absent.
function GetUrlParam(name) {
  var match = new RegExp("[?&]" + name + "=([^&#]*)").exec(window.location.href);
  return match && match[1] ? match[1] : 0;
}

function pageNumberValue(whenNotANumber) {
  var n = parseInt($("#pageNum").val(), 10);
  return isNaN(n) ? whenNotANumber : n;
}

function loadImage(n) {
  var count = Number(teardownPageCount);
  if (n < 1) n = 1;
  if (n > count) n = count;
  var path = teardownFolder + "/Teardown." + String(n).padStart(3, "0") + ".png";
  $("#pageNum").val(n);
  $("#pageCount").text(teardownPageCount);
  $("#teardownImage").css("background-image", 'url("' + path + '")');
  $("#leftArrows").toggleClass("disabled", n <= 1);
  $("#rightArrows").toggleClass("disabled", n >= count);
}

function LaunchTeardown(folder, pageCount) {
  teardownFolder = folder;
  teardownPageCount = pageCount;
  loadImage(1);
  $("#prevPage").on("click", function () {
    loadImage(pageNumberValue(0) - 1);
  });
  $("#nextPage").on("click", function () {
    loadImage(pageNumberValue(0) + 1);
  });
  $("#firstPage").on("click", function () {
    loadImage(1);
  });
  $("#lastPage").on("click", function () {
    loadImage(Number(teardownPageCount));
  });
  $("#pageNum").on("change", function () {
    loadImage(pageNumberValue(1));
  });
}
