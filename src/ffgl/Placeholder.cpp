// placeholder: removed when the binding lands
