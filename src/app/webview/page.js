// Runs in a world of its own inside every page: the page's scripts see none of this, and only
// the program can call __tessellonPage. Clicks reach the program only when a person made them.
(function () {
  'use strict';
  var bridge = null;
  var armed = false;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.tessellonPage;
  });

  var inputButtons = {button: true, submit: true, reset: true, image: true};

  function entryForm(form) {
    return !!form && form.getAttribute('action') === 'ACT_NEW_HIGHSCORE_ENTRY';
  }
  function hasEntryForm() {
    for (var i = 0; i < document.forms.length; ++i) if (entryForm(document.forms[i])) return true;
    return false;
  }
  function entryName() {
    var fields = document.getElementsByName('HIGHSCORE_ENTRY_NAME');
    for (var i = 0; i < fields.length; ++i) {
      if (fields[i].tagName === 'INPUT' && fields[i].type === 'text') return fields[i].value;
    }
    return '';
  }
  // The link, button or input button a click belongs to (a click on the text or picture inside a
  // link is the link's), or null.
  function source(node) {
    for (var el = node; el && el.nodeType === 1; el = el.parentElement) {
      if (el.tagName === 'A') return {kind: 0, el: el};
      if (el.tagName === 'BUTTON') return {kind: 1, el: el};
      if (el.tagName === 'INPUT') {
        return inputButtons[(el.getAttribute('type') || '').toLowerCase()] ? {kind: 2, el: el} : null;
      }
    }
    return null;
  }
  function report(kind, el) {
    if (!armed || !bridge) return;
    var text = '';
    var target = '';
    if (kind === 0) {
      text = el.href ? String(el.href) : (el.getAttribute('href') || '');
      target = el.getAttribute('target') || '';
    } else if (kind === 1) {
      text = el.getAttribute('name') || '';
      target = el.getAttribute('target') || '';
    }
    bridge.clicked(kind, text, target, hasEntryForm(), entryName());
  }

  document.addEventListener('click', function (e) {
    var s = source(e.target);
    if (!s) return;
    e.preventDefault();
    if (e.isTrusted) report(s.kind, s.el);
  }, true);
  // Enter in a form's field submits it without a click: the entry form counts as entered, no form
  // is ever sent anywhere.
  document.addEventListener('submit', function (e) {
    e.preventDefault();
    if (e.isTrusted && entryForm(e.target)) report(2, e.target);
  }, true);

  function replaceText(root, placeholder, value) {
    if (!placeholder) return;
    var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, null);
    var nodes = [];
    for (var n = walker.nextNode(); n; n = walker.nextNode()) nodes.push(n);
    for (var i = 0; i < nodes.length; ++i) {
      var parent = nodes[i].parentNode;
      if (parent && (parent.nodeName === 'SCRIPT' || parent.nodeName === 'STYLE')) continue;
      var text = nodes[i].nodeValue;
      // One pass: an inserted value is never searched again.
      if (text.indexOf(placeholder) >= 0) nodes[i].nodeValue = text.split(placeholder).join(value);
    }
  }

  window.__tessellonPage = {
    measure: function () {
      var b = document.body || document.documentElement;
      return [b ? b.scrollWidth : 0, b ? b.scrollHeight : 0, document.title || ''];
    },
    prepare: function (hideX, hideY, pairs) {
      var b = document.body;
      if (b) {
        if (hideX) b.style.overflowX = 'hidden';
        if (hideY) b.style.overflowY = 'hidden';
        for (var i = 0; i < pairs.length; ++i) replaceText(b, pairs[i][0], pairs[i][1]);
      }
      armed = true;
      return true;
    }
  };
})();
