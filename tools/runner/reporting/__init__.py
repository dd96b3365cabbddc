"""The report page: reading and ordering (report), differences between desktops
(differences), pictures (pictures), widget boxes and their pairing (boxes), and the
page's HTML (page, page_values, page_boxes)."""
